/*
 * Builds one of two children from the quantity given at construction: an add button for zero, a
 * stepper for anything else. The choice is not revisited, so a basket change that crosses zero
 * needs a new control. The pointer left null tells callers, and the painting, which form this is.
 */
#include "ui/common/catalog_quantity_control.h"

#include "ui/common/design.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>

CatalogQuantityControl::CatalogQuantityControl(const QString& itemLabel, qint64 quantity,
                                               std::function<void()> onDecrease,
                                               std::function<void()> onIncrease,
                                               const QString& quantityLabel, QWidget* parent)
    : QWidget(parent) {
    // Keeps the control at its size hint, so the tint does not stretch across the row.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    if (quantity == 0) {
        layout->setContentsMargins(0, 0, 0, 0);
        // The add button takes the increase callback; onDecrease goes unused at zero.
        add_ = createQuantityButton(QStringLiteral("add_circle_outline"),
                                    QStringLiteral("Adicionar ") + itemLabel, std::move(onIncrease), this);
        add_->setObjectName(QStringLiteral("quantity-add"));
        layout->addWidget(add_);
    } else {
        layout->setContentsMargins(2, 0, 2, 0);
        stepper_ = new QuantityStepper(itemLabel, quantity, std::move(onDecrease), std::move(onIncrease),
                                       quantityLabel, this);
        layout->addWidget(stepper_);
    }
}

void CatalogQuantityControl::paintEvent(QPaintEvent*) {
    // The add button stands without the tinted background.
    if (!stepper_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(PosColors::softTint));
    painter.drawRoundedRect(QRectF(rect()), 22, 22);
}
