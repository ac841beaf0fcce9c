#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>
#include <QWidget>

#include <functional>

class ManagementController;

// What the shell hands the back-office screen besides the engine; each hook may be empty.
struct ManagementPageOptions {
    std::function<QByteArray()> onExportBackup;                     // the backup file's text
    std::function<QFuture<void>(const QString&)> onImportBackup;    // fails when the backup is refused
    QString storageLabel;                                           // "Dados salvos neste dispositivo" / "Sessão de teste"
    std::function<void(QWidget* context)> onConfigureRestaurant;   // the restaurant settings
};

// The back office's fiscal, reports and settings areas: each is the column of section panels of
// its area, rebuilt in place on every notification of the engine.
class FiscalArea : public QWidget {
    Q_OBJECT
  public:
    explicit FiscalArea(ManagementController& management, QWidget* parent = nullptr);
};

class ReportsArea : public QWidget {
    Q_OBJECT
  public:
    explicit ReportsArea(ManagementController& management, QWidget* parent = nullptr);
};

class SettingsArea : public QWidget {
    Q_OBJECT
  public:
    SettingsArea(ManagementController& management, ManagementPageOptions options, QWidget* parent = nullptr);
};

// Asks for a backup file, confirms, and hands its text to restore; words every outcome itself.
void choosePosBackup(QWidget* context, std::function<QFuture<void>(const QString&)> restore);
