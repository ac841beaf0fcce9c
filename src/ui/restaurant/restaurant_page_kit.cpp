/*
 * Builds ready-styled widgets for pages: scroll areas, muted text, list rows, rules, headings and
 * the outer page layout. Most come back without a parent, so the caller must put them in a layout
 * or give them one, or nobody deletes them. pageLayout differs: it installs its layout on the page
 * it is given, which must not have one yet. The functions share no state and do not call each
 * other.
 */
#include "ui/restaurant/restaurant_page_kit.h"

#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/surface_panel.h"
#include "ui/common/user_text_label.h"

#include <QFont>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace restaurant_kit {

QScrollArea* scrolling(QWidget* content) {
    auto* scroll = new QScrollArea;
    // Lets the content follow the width of the viewport. Without it the content would keep its own
    // size and not fill the area.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidget(content);
    return scroll;
}

QLabel* mutedLine(const QString& text) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap);
    label->setStyleSheet(QStringLiteral("color: #5f6368;"));
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    return label;
}

QPushButton* listRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing) {
    auto* row = new QPushButton;
    row->setProperty("variant", QStringLiteral("text"));
    // Inside a dialog a push button is auto-default, so Enter could press a row by accident.
    row->setAutoDefault(false);
    row->setCursor(Qt::PointingHandCursor);
    // The button has no text of its own, only child labels, so assistive tools need the title
    // given here.
    row->setAccessibleName(title);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(12, 8, 12, 8);
    layout->setSpacing(12);
    if (!icon.isEmpty()) {
        auto* glyph = new QLabel;
        glyph->setPixmap(materialIconPixmap(icon, QColor(0x5f, 0x63, 0x68), 22));
        // Each child lets the mouse through, so a click anywhere on the row reaches the button.
        glyph->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(glyph);
    }
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    auto* titleLabel = new UserTextLabel(title, UserTextLabel::Fit::elide);
    titleLabel->setObjectName(QStringLiteral("row-title"));
    QFont bold = titleLabel->font();
    bold.setWeight(QFont::DemiBold);
    titleLabel->setFont(bold);
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    texts->addWidget(titleLabel);
    // One line: the row is as tall as its lines when built. A long customer or address is cut.
    auto* sub = new UserTextLabel(subtitle, UserTextLabel::Fit::elide);
    sub->setStyleSheet(QStringLiteral("color: #5f6368;"));
    sub->setAttribute(Qt::WA_TransparentForMouseEvents);
    sub->setObjectName(QStringLiteral("row-subtitle"));
    texts->addWidget(sub);
    layout->addLayout(texts, 1);
    // The end element is optional. It also lets the mouse through, so a button passed here could
    // not be clicked on its own.
    if (trailing) {
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
    // A push button takes its size hint from its own text and icon, not from a layout inside it.
    // Without this minimum the row would be squeezed and its lines cut.
    row->setMinimumHeight(layout->sizeHint().height());
    return row;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Plain);
    // A plain frame line is drawn in the foreground colour, so this sets the colour of the rule.
    line->setStyleSheet(QStringLiteral("color: #e0e3e1;"));
    return line;
}

QLabel* sectionHeading(const QString& text) {
    auto* heading = new PosHeadingLabel(text);
    QFont font = heading->font();
    font.setWeight(QFont::DemiBold);
    font.setPixelSize(16);
    heading->setFont(font);
    return heading;
}

QVBoxLayout* pageLayout(QWidget* page) {
    auto* layout = new QVBoxLayout(page);
    layout->setContentsMargins(16, 16, 16, 16);
    layout->setSpacing(12);
    return layout;
}

}  // namespace restaurant_kit
