/*
 * Builds small widgets and converts values for screens that show accounts and tables. Each helper
 * stands alone and keeps no state. Labels and buttons go to the parent passed in, while
 * pageContent returns a widget without one.
 */
#include "ui/restaurant/reception_kit.h"

#include "ui/common/design.h"
#include "ui/common/management_parts.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/status_pill.h"
#include "ui/common/surface_panel.h"
#include "ui/common/user_text_label.h"

#include <QLabel>
#include <QPushButton>

namespace reception_kit {

// Text that is not entirely a number, or does not fit 64 bits, gives an empty result instead of 0.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    if (!ok) return std::nullopt;
    return value;
}

// No table and an id the floor does not know both give an empty label.
QString tableLabel(const RestaurantController& controller, std::optional<qint64> table) {
    if (!table) return {};
    const std::optional<DiningTable> definition = controller.floor().definition(*table);
    return definition ? definition->label() : QString();
}

QLabel* titleLabel(const QString& text, QWidget* parent) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    label->setObjectName(QStringLiteral("title"));
    QFont font = label->font();
    font.setPixelSize(16);
    font.setWeight(QFont::DemiBold);
    label->setFont(font);
    label->setWordWrap(true);
    // Clicks pass through the label to the widget beneath it.
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QPushButton* addButton(const QString& text, QWidget* parent) {
    QPushButton* button = officeButton(text, "filled", parent);
    button->setIcon(materialIconImage(u"add", QColor(Qt::white), 18));
    return button;
}

// The caller must give the content an owner; layout belongs to it.
QWidget* pageContent(QVBoxLayout*& layout) {
    auto* content = new QWidget;
    layout = new QVBoxLayout(content);
    layout->setContentsMargins(24, 20, 24, 24);
    layout->setSpacing(12);
    return content;
}

}  // namespace reception_kit
