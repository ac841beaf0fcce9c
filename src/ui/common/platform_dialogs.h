#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QPrinter;
class QWidget;

// One entry of an open dialog's type list.
struct FileTypeFilter {
    QString label;
    QStringList mimeTypes;
    QStringList extensions;  // without the dot: "json", "csv"
};

// The platform's file and print dialogs, reached through replaceable hooks so that screens can
// be driven in tests without real dialogs. Each hook answers nothing (or false) when the user
// cancels.
struct PlatformDialogs {
    // Chooses an existing file to read.
    std::function<std::optional<QString>(QWidget* context, const QString& title,
                                         const QList<FileTypeFilter>& filters)>
        chooseFileToOpen;
    // Chooses the path that receives a file, offering the suggested file name.
    std::function<std::optional<QString>(QWidget* context, const QString& title,
                                         const QString& suggestedName)>
        choosePathToSave;
    // Shows the system print dialog for the printer (job name and page layout already set);
    // true when the user confirmed, after which the caller paints the pages on the printer.
    std::function<bool(QWidget* context, QPrinter& printer)> choosePrinter;
};

// The system's own dialogs.
PlatformDialogs systemPlatformDialogs();
// The hooks in use; they start as the system's dialogs.
PlatformDialogs& platformDialogs();
