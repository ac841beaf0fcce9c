#include "app_entry.h"
#include "storage/export_native.h"
#include "ui/common/pos_theme.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/pdv_app.h"
#include "ui/common/platform_dialogs.h"

#include <QApplication>
#include <QLayout>
#include <QLibraryInfo>
#include <QTranslator>
#include <QWidget>

// The bakery edition's application: theme, Portuguese for Qt's own dialogs, and the root.
int pdv_app_main(QWidget* host, int, const char* const*) {
    auto* app = qobject_cast<QApplication*>(QCoreApplication::instance());
    if (!host || !host->layout() || !app) return 1;
    // The per-user preferences (the store profile) and the data folder are found by these names;
    // without an organization QSettings refuses to read or write at all.
    if (QCoreApplication::organizationName().isEmpty())
        QCoreApplication::setOrganizationName(QStringLiteral("Quamira"));
    installPosTheme(*app);
    auto* translator = new QTranslator(app);
    if (translator->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"),
                         QStringLiteral("_"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(translator);
    // Every "save as" of the program goes through the one save dialog.
    setSaveDialog([host](const QString& suggestedName) {
        return platformDialogs().choosePathToSave(host->window(), QStringLiteral("Salvar arquivo"),
                                                  suggestedName);
    });
    const PdvEdition& edition = padariasEdition();
    auto* root = new PdvApp(edition, StoreLocation{.storageId = edition.storageId});
    host->layout()->addWidget(root);
    return 0;
}
