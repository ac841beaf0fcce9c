/*
 * Builds labels, icon buttons, push buttons and dividers with their look already set. The text
 * helpers all pass through styleLabel, which applies size, weight and colour, while icons are
 * drawn from the Material icon functions. Each helper allocates a widget and hands it to the given
 * parent; without one, the caller must place it in a layout or own it.
 */
#pragma once

// Small building blocks shared by the sale screen and the payment dialog.

#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/user_text_label.h"

#include <QColor>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>

#include <functional>

namespace sale_ui {

// Font and palette are changed on copies and set back, so their other attributes survive. The same
// label is returned, which lets the helpers below wrap a new label in one expression.
inline QLabel* styleLabel(QLabel* label, int pixelSize, QFont::Weight weight, QRgb color) {
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    label->setFont(font);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, QColor(color));
    label->setPalette(palette);
    return label;
}

inline QLabel* textLabel(const QString& text, int pixelSize, QFont::Weight weight, QRgb color,
                         QWidget* parent = nullptr) {
    auto* label = new QLabel(text, parent);
    // Plain text keeps Qt from detecting markup: a text such as "<b>x</b>" appears literally.
    label->setTextFormat(Qt::PlainText);
    return styleLabel(label, pixelSize, weight, color);
}

// A name or note the store typed: wrapped, a word longer than the line broken.
inline QLabel* nameLabel(const QString& text, int pixelSize, QFont::Weight weight, QRgb color,
                         QWidget* parent = nullptr) {
    return styleLabel(new UserTextLabel(text, UserTextLabel::Fit::wrap, parent), pixelSize, weight, color);
}

inline QLabel* iconLabel(const QString& icon, QRgb color, int pixelSize, QWidget* parent = nullptr) {
    auto* label = new QLabel(parent);
    label->setPixmap(materialIconPixmap(icon, QColor(color), pixelSize, 2.0));
    label->setFixedSize(pixelSize, pixelSize);
    // The pixmap is scaled to the fixed square, so its own pixel size does not affect the layout.
    label->setScaledContents(true);
    return label;
}

inline QToolButton* iconButton(const QString& icon, const QString& tooltip, std::function<void()> onClick,
                               QWidget* parent = nullptr, QRgb color = PosColors::muted) {
    auto* button = new QToolButton(parent);
    QIcon image = materialIconImage(icon, QColor(color), 20);
    image.addPixmap(materialIconPixmap(icon, QColor(0xFFA7B5AE), 20, 2.0), QIcon::Disabled);
    button->setIcon(image);
    button->setIconSize(QSize(20, 20));
    button->setFixedSize(40, 40);
    button->setAutoRaise(true);
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setCursor(Qt::PointingHandCursor);
    // An empty callback gives a disabled button, shown with the Disabled pixmap added above. This
    // test must stay before the next line, which moves onClick away.
    button->setEnabled(bool(onClick));
    if (onClick) QObject::connect(button, &QToolButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

// A push button that Enter in a field never presses.
inline QPushButton* plainButton(const QString& text, const char* variant, QWidget* parent = nullptr) {
    auto* button = new QPushButton(text, parent);
    // Inside a dialog a QPushButton is auto-default unless told otherwise, and Enter could then
    // press it.
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setProperty("variant", QString::fromLatin1(variant));
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

inline QFrame* divider(QWidget* parent = nullptr) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    // A plain QFrame paints no background of its own; filling it is what makes the Window colour
    // set below visible as a line.
    line->setAutoFillBackground(true);
    QPalette palette = line->palette();
    palette.setColor(QPalette::Window, QColor(PosColors::border));
    line->setPalette(palette);
    return line;
}

}  // namespace sale_ui
