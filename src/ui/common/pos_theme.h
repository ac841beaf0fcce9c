#pragma once

#include <QFont>
#include <QPalette>
#include <QString>

class QApplication;

struct PosTheme {
    QString styleName;  // "Fusion"
    QPalette palette;
    QFont font;  // "Segoe UI", then a free sans family
    QString styleSheet;
};

PosTheme buildPosTheme();
// Installs the theme on the application, with the pt_BR locale, the embedded icon font, Enter
// on the focused button (installButtonKeys) and the keyboard kept in view (installFocusFollow).
void installPosTheme(QApplication& app);
