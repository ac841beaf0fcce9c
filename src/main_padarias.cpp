#include "app_entry.h"

#include <QLabel>
#include <QLayout>
#include <QWidget>

// Placeholder root until the bakery edition's application root is built.
int pdv_app_main(QWidget* host, int, const char* const*) {
    if (!host || !host->layout()) return 1;
    auto* root = new QLabel(QStringLiteral("Quamira PDV"), host);
    root->setAlignment(Qt::AlignCenter);
    host->layout()->addWidget(root);
    return 0;
}
