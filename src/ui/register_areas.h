#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>

class QWidget;

// Asks for a backup file, confirms, and hands its text to the restore; words the outcome.
void choosePosBackup(QWidget* context, std::function<QFuture<void>(const QString&)> restore);
