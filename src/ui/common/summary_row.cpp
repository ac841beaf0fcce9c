/*
 * Puts a wrapping label and a MoneyText side by side, both owned by the row, so the pointers its
 * getters hand out die with it.
 */
#include "ui/common/summary_row.h"

#include "ui/common/design.h"
#include "ui/common/user_text_label.h"

#include <QHBoxLayout>

SummaryRow::SummaryRow(const QString& label, qint64 cents, bool emphasised, QWidget* parent)
    : QWidget(parent),
      label_(new UserTextLabel(label, UserTextLabel::Fit::wrap, this)),
      amount_(new MoneyText(cents, {.weight = emphasised ? QFont::Bold : QFont::Medium}, this)) {
    applyTextStyle(label_, {.color = QColor(PosColors::muted)});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    // Only the label stretches, which pushes the amount to the right edge.
    layout->addWidget(label_, 1);
    layout->addWidget(amount_);
}
