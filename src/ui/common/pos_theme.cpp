/*
 * Builds the application's look as plain data and then applies it. buildPosTheme() fills a
 * PosTheme with style name, palette, font and style sheet, and installPosTheme() hands those parts
 * to QApplication and switches on the keyboard helpers. Colours reach the screen along two paths,
 * the palette and the sheet. The named ones come from PosColors in both, but literals are written
 * out in each, such as the tooltip background 1E2925 and the disabled text 97A69F, and have to be
 * kept in step by hand.
 */
#include "ui/common/pos_theme.h"

#include "ui/common/button_keys.h"
#include "ui/common/design.h"
#include "ui/common/focus_spot.h"
#include "ui/common/material_icons.h"
#include "ui/common/pos_style.h"

#include <QApplication>
#include <QColor>
#include <QLocale>
#include <QStyleFactory>

namespace {

// Gives the #rrggbb form that style sheets read; the alpha byte of the value is dropped.
QString hex(QRgb rgb) {
    return QColor(rgb).name();
}

// Focus rules trade padding for border so that text does not move sideways: a plain button has 1 +
// 18 = 19 px on each side at rest and 2 + 17 = 19 with focus, and a filled one 3 + 16. Text inputs
// do the same with 1 + 11 and 2 + 10. Changing one number of a pair makes the contents jump when
// focus arrives.
QString styleSheetText() {
    // Selectors such as PosField and QuantityStepper go by the class name in the meta-object, so
    // renaming a class silently drops its rules. The variant rules match a dynamic property, and
    // Qt does not restyle a widget by itself when that property changes after it was polished.
    QString css = QStringLiteral(R"(
QMainWindow, QDialog { background: @surface; }
QToolTip { background: #1E2925; color: #FFFFFF; border: none; padding: 5px 8px; border-radius: 6px; }

QPushButton {
    min-height: 44px; padding: 0 18px; border-radius: 10px;
    border: 1px solid @outline; background: @surface; color: @primary; font-weight: 600;
    outline: none; /* the border marks the focus; the style's own box would sit on the text */
}
QPushButton:hover { background: #F1F6F3; }
QPushButton:pressed { background: @softTint; }
QPushButton:focus { border: 2px solid @primary; padding: 0 17px; background: @softTint; }
QPushButton:disabled { color: #97A69F; border-color: @border; background: #F6F8F7; }
QPushButton[variant="filled"] { background: @primary; border-color: @primary; color: #FFFFFF; }
QPushButton[variant="filled"]:hover { background: #1A6F58; border-color: #1A6F58; }
QPushButton[variant="filled"]:pressed { background: #0F4A3A; }
QPushButton[variant="filled"]:focus { border: 3px solid #8FD0B4; padding: 0 16px; background: #0B3A2D; }
QPushButton[variant="destructive"] { background: @error; border-color: @error; color: #FFFFFF; }
QPushButton[variant="destructive"]:hover { background: #AE3A36; border-color: #AE3A36; }
QPushButton[variant="destructive"]:pressed { background: #842623; }
QPushButton[variant="destructive"]:focus { border: 3px solid #F4B7B3; padding: 0 16px; background: #6E1F1D; }
QPushButton[variant="filled"]:disabled, QPushButton[variant="destructive"]:disabled {
    background: #CBD5D0; border-color: #CBD5D0; color: #F6F8F7;
}
QPushButton[variant="tonal"] { background: @softTint; border-color: @softTint; }
QPushButton[variant="tonal"]:hover { background: #D8EBE0; }
QPushButton[variant="tonal"]:focus { border: 2px solid @primary; padding: 0 17px; background: #D8EBE0; }
QPushButton[variant="text"] { background: transparent; border-color: transparent; padding: 0 14px; }
QPushButton[variant="text"]:hover { background: #EEF5F1; }
QPushButton[variant="text"]:pressed { background: @softTint; }
QPushButton[variant="text"]:focus { border: 2px solid @primary; padding: 0 13px; background: #EEF5F1; }
QPushButton[variant="text"]:disabled { background: transparent; border-color: transparent; }

QToolButton {
    min-height: 44px; min-width: 44px; border-radius: 10px; border: none; background: transparent; color: @primary;
    outline: none;
}
QToolButton:hover { background: #EEF5F1; }
QToolButton:pressed { background: @softTint; }
QToolButton:focus { border: 2px solid @primary; }
QToolButton:disabled { color: #A7B5AE; }
QuantityStepper QToolButton, QToolButton[variant="quantity"] { border-radius: 22px; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDateEdit {
    background: #F4F7F5; border: 1px solid @outline; border-radius: 8px; padding: 9px 11px;
    selection-background-color: @primary; selection-color: #FFFFFF; color: @onSurface;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDateEdit:focus {
    border: 2px solid @primary; padding: 8px 10px;
}
QComboBox QAbstractItemView {
    background: @surface; border: 1px solid @border; padding: 4px; outline: 0;
    selection-background-color: @softTint; selection-color: @primary;
}
PosField QLineEdit {
    background: transparent; border: none; padding: 0; min-height: 24px; border-radius: 0;
}
PosField QLineEdit:focus { border: none; padding: 0; }

QMenu { background: @surface; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 9px 18px; border-radius: 6px; }
QMenu::item:selected { background: @softTint; color: @primary; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: #C4D0CA; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: #C4D0CA; border-radius: 3px; min-width: 32px; }
QScrollBar::handle:hover { background: #9FB0A8; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }

QCheckBox, QRadioButton { spacing: 8px; min-height: 32px; }
)");
    // Names are replaced as plain text, one after the other, so none may be the beginning of
    // another: a new @surfaceDim listed after @surface would already have lost its first part.
    const std::pair<const char*, QRgb> colours[] = {
        {"@primary", PosColors::primary}, {"@softTint", PosColors::softTint},
        {"@muted", PosColors::muted},     {"@error", PosColors::error},
        {"@surface", PosColors::surface}, {"@border", PosColors::border},
        {"@outline", PosColors::outline}, {"@onSurface", PosColors::onSurface},
    };
    for (const auto& [name, rgb] : colours) css.replace(QLatin1String(name), hex(rgb));
    return css;
}


}  // namespace

PosTheme buildPosTheme() {
    PosTheme theme;
    theme.styleName = QStringLiteral("Fusion");

    QPalette& p = theme.palette;
    const QColor surface(PosColors::surface), onSurface(PosColors::onSurface), primary(PosColors::primary);
    // Active and Inactive get the same colours, so a window looks no different when it loses the
    // keyboard to another one.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, surface);
        p.setColor(group, QPalette::WindowText, onSurface);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, QColor(PosColors::background));
        p.setColor(group, QPalette::Text, onSurface);
        p.setColor(group, QPalette::Button, surface);
        p.setColor(group, QPalette::ButtonText, onSurface);
        p.setColor(group, QPalette::BrightText, QColor(PosColors::error));
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, surface);
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::PlaceholderText, QColor(0xFF7C8C85));
        p.setColor(group, QPalette::ToolTipBase, QColor(0xFF1E2925));
        p.setColor(group, QPalette::ToolTipText, surface);
        p.setColor(group, QPalette::Light, surface);
        p.setColor(group, QPalette::Midlight, QColor(PosColors::background));
        p.setColor(group, QPalette::Mid, QColor(PosColors::border));
        p.setColor(group, QPalette::Dark, QColor(PosColors::outline));
        p.setColor(group, QPalette::Shadow, QColor(0xFF8C9A93));
    }
    // Disabled differs in its greyed text, fields, buttons and highlight. Roles not set for this
    // group keep what the default QPalette gives them.
    p.setColor(QPalette::Disabled, QPalette::Window, surface);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(PosColors::background));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(PosColors::background));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0xFF97A69F));
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xFFB7C5BE));

    // Segoe UI where it exists; elsewhere a free family with tabular figures by default.
    theme.font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("Inter"),
                            QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    // Pixels, like the sizes in the sheet, so text and control heights keep their proportion
    // whatever the screen's point size is.
    theme.font.setPixelSize(14);
    theme.font.setHintingPreference(QFont::PreferNoHinting);

    theme.styleSheet = styleSheetText();
    return theme;
}

// Meant to run once at startup, before widgets are built. The style goes on first, and the
// palette, font and sheet are then laid over it.
void installPosTheme(QApplication& app) {
    const PosTheme theme = buildPosTheme();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    // The returned name is not needed here; the call is made for its effect of getting the icon
    // font ready.
    materialIconFamily();
    // An unknown style name yields null and leaves the current style in place, while the rest of
    // the theme is still applied. PosStyle takes ownership of the base style, and the application
    // takes ownership of PosStyle.
    if (QStyle* style = QStyleFactory::create(theme.styleName)) app.setStyle(new PosStyle(style));
    app.setPalette(theme.palette);
    app.setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
    installButtonKeys(app);
    installFocusFollow(app);
}
