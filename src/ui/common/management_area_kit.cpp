/*
 * Builds the recurring pieces of the office areas: titled panels, labels, buttons, chips and rows.
 * tapRow and row fill their widget through the same helper, so tappable and plain rows look alike.
 * Labels and trailing widgets let the mouse through, which makes a press anywhere on a tappable
 * row reach the row itself. Buttons and chips hand their clicks to a callback, and a chip shows
 * the selection it was built with.
 */
#include "ui/common/management_area_kit.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"
#include "ui/common/user_text_label.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

namespace office {

namespace {

// row must not have a layout yet. An empty second text leaves out the second line, and trailing
// may be null; otherwise row becomes its parent and so its owner.
void fillRow(QWidget* row, const QString& first, const QString& second, QWidget* trailing) {
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 8, 0, 8);
    layout->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    text->addWidget(plainLabel(first, row, false, true));
    if (!second.isEmpty()) text->addWidget(plainLabel(second, row, true));
    layout->addLayout(text, 1);
    if (trailing) {
        trailing->setParent(row);
        // This covers the children of trailing too, so a button placed there gets no mouse clicks,
        // even in a plain row.
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
        trailing->show();  // reparenting hid it
    }
}

}  // namespace

QLabel* plainLabel(const QString& text, QWidget* parent, bool muted, bool bold) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A style sheet rather than the palette: labels inside a tappable row take the row's colours.
    if (muted) label->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(PosColors::muted).name()));
    if (bold) {
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
    }
    return label;
}

// The returned layout already holds the heading, and the caller appends the section's content to
// it. key becomes the panel's object name, the kind of name FocusSpot uses to find a place again
// after a rebuild.
QVBoxLayout* addSection(QVBoxLayout* column, QWidget* content, const QString& title, const QString& key) {
    auto* inner = new QWidget;
    auto* layout = new QVBoxLayout(inner);
    layout->setContentsMargins(16, 14, 16, 16);
    layout->setSpacing(10);
    auto* heading = new PosHeadingLabel(title, inner);
    heading->setTextFormat(Qt::PlainText);
    QFont font = heading->font();
    font.setPixelSize(20);
    font.setWeight(QFont::DemiBold);
    heading->setFont(font);
    layout->addWidget(heading);
    auto* panel = new SurfacePanel(inner, content);
    panel->setObjectName(key);
    column->addWidget(panel);
    return layout;
}

QPushButton* button(const QString& text, PosDialog::ActionStyle style, QWidget* parent,
                    std::function<void()> onClick) {
    auto* result = new QPushButton(text, parent);
    setButtonStyle(result, style);
    // The button is also the context, so the connection ends with it. onClick must hold a
    // callable, since calling an empty std::function throws.
    QObject::connect(result, &QPushButton::clicked, result, [onClick = std::move(onClick)] { onClick(); });
    return result;
}

QPushButton* chip(const QString& text, bool selected, const QString& key, QWidget* parent,
                  std::function<void()> onClick) {
    auto* result = new QPushButton(text, parent);
    result->setObjectName(key);
    result->setCheckable(true);
    result->setChecked(selected);
    // In a dialog, push buttons are auto-default, and Enter could otherwise press a chip.
    result->setAutoDefault(false);
    result->setCursor(Qt::PointingHandCursor);
    result->setStyleSheet(
        QStringLiteral("QPushButton { min-height: 36px; padding: 0 14px; border-radius: 8px;"
                       " font-weight: 500; color: %1; }"
                       "QPushButton:checked { background: %2; border-color: %3; color: %3; }")
            .arg(QColor(PosColors::onSurface).name(), QColor(PosColors::softTint).name(),
                 QColor(PosColors::primary).name()));
    // The chip's own toggling is undone: the area rebuilds it from its state.
    QObject::connect(result, &QPushButton::clicked, result, [result, selected, onClick = std::move(onClick)] {
        // Comes before onClick, because the rebuild that the callback starts may remove this chip.
        // setChecked emits toggled but not clicked, so the handler does not call itself.
        result->setChecked(selected);
        onClick();
    });
    return result;
}

TapRowButton::TapRowButton(QWidget* parent, bool rounded) : QAbstractButton(parent), rounded_(rounded) {
    setCursor(Qt::PointingHandCursor);
    // Makes Qt repaint the row when the pointer enters or leaves; paintEvent depends on this for
    // its underMouse test.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
}

void TapRowButton::paintEvent(QPaintEvent*) {
    // An idle row paints nothing and lets the surface behind show through. Keyboard focus gets the
    // same fill as hovering, plus the ring.
    if (!underMouse() && !isDown() && !hasFocus()) return;
    QPainter painter(this);
    if (!rounded_) {
        painter.fillRect(rect(), QColor(PosColors::neutralFill));
        if (hasFocus()) paintFocusRing(painter, rect(), 0);
        return;
    }
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(PosColors::neutralFill));
    painter.drawRoundedRect(rect(), 8, 8);
    // The ring takes the corner radius of the fill above, so the two have to change together.
    if (hasFocus()) paintFocusRing(painter, rect(), 8);
}

// Comes back without a click handler, unlike button and chip: the caller connects clicked itself.
QAbstractButton* tapRow(const QString& first, const QString& second, QWidget* trailing, QWidget* parent) {
    auto* result = new TapRowButton(parent);
    fillRow(result, first, second, trailing);
    return result;
}

QWidget* row(const QString& first, const QString& second, QWidget* trailing, QWidget* parent) {
    auto* result = new QWidget(parent);
    fillRow(result, first, second, trailing);
    return result;
}

// When passed as a row's trailing widget, its parent is replaced by that row.
QLabel* chevron(QWidget* parent) {
    auto* icon = new QLabel(parent);
    icon->setPixmap(materialIconPixmap(u"chevron_right", QColor(PosColors::muted), 20));
    return icon;
}

}  // namespace office
