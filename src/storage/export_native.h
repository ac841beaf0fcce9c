#pragma once

#include <QByteArray>
#include <QFuture>
#include <QString>

#include <functional>
#include <optional>

// The save dialog: given the suggested file name, answers the chosen path, or nothing when the user
// cancels. The screens install the platform's dialog; the core holds no widget code.
using SaveDialog = std::function<std::optional<QString>(const QString& suggestedName)>;

// Installs the dialog used by exportFile; an empty function removes it.
void setSaveDialog(SaveDialog dialog);

// Asks for a place with the save dialog and writes the bytes there. A cancelled dialog writes nothing
// and is no error. The bytes go to a temporary file that replaces the target only once complete, so
// a failed write keeps the file that was there; the failure reaches the future as StorageError.
QFuture<void> exportFile(const QString& name, const QByteArray& bytes);

// The writing half of exportFile, for a path already chosen.
void writeFileReplacing(const QString& path, const QByteArray& bytes);
