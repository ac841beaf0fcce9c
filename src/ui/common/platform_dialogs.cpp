/*
 * Fills the dialog hooks with Qt's file and print dialogs and keeps the one set that callers
 * share. The file hooks turn an empty path, which Qt returns on cancel, into nothing through
 * answer; the print hook reports whether the dialog was accepted.
 */
#include "ui/common/platform_dialogs.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QPrintDialog>
#include <QPrinter>
#include <QStandardPaths>

namespace {

// Joins entries the way Qt's file dialog parses them: label Data with json and csv gives "Data
// (*.json *.csv)", and the next entry follows after ";;".
QString nameFilters(const QList<FileTypeFilter>& filters) {
    QStringList entries;
    for (const FileTypeFilter& filter : filters) {
        QStringList patterns;
        for (const QString& extension : filter.extensions) patterns.append(QStringLiteral("*.") + extension);
        entries.append(filter.label + QStringLiteral(" (") + patterns.join(QLatin1Char(' ')) +
                       QLatin1Char(')'));
    }
    return entries.join(QStringLiteral(";;"));
}

std::optional<QString> answer(const QString& path) {
    if (path.isEmpty()) return std::nullopt;
    return path;
}

}  // namespace

PlatformDialogs systemPlatformDialogs() {
    return {
        .chooseFileToOpen =
            [](QWidget* context, const QString& title, const QList<FileTypeFilter>& filters) {
                return answer(QFileDialog::getOpenFileName(context, title, QString(), nameFilters(filters)));
            },
        .choosePathToSave =
            [](QWidget* context, const QString& title, const QString& suggestedName) {
                // A new user may have no Documents folder yet; the dialog would then open in the
                // program's own folder.
                QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
                if (folder.isEmpty() || !QFileInfo(folder).isDir()) folder = QDir::homePath();
                return answer(
                    QFileDialog::getSaveFileName(context, title, folder + QLatin1Char('/') + suggestedName));
            },
        .choosePrinter =
            [](QWidget* context, QPrinter& printer) {
                // The dialog works on the caller's own printer, so the chosen settings are there
                // when the caller paints.
                QPrintDialog dialog(&printer, context);
                return dialog.exec() == QDialog::Accepted;
            },
    };
}

// Built on the first call and returned by reference, so a hook replaced here changes for later
// callers too.
PlatformDialogs& platformDialogs() {
    static PlatformDialogs dialogs = systemPlatformDialogs();
    return dialogs;
}
