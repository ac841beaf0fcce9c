/*
 * Builds a minus button, a quantity label and a plus button in a row. A click just runs the
 * handler it was given; the number is set in the constructor and does not follow the clicks, so
 * the owner has to update or replace the stepper. createQuantityButton() can also be used on its
 * own where the same look is needed.
 */
#include "ui/common/quantity_stepper.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"

#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>

QToolButton* createQuantityButton(const QString& icon, const QString& tooltip, std::function<void()> onClick,
                                  QWidget* parent) {
    auto* button = new QToolButton(parent);
    QIcon image = materialIconImage(icon, QColor(PosColors::primary), 22);
    // The grey pixmaps are supplied for both screen ratios, since Qt would otherwise derive the
    // disabled look from the normal icon.
    for (qreal ratio : {1.0, 2.0}) {
        image.addPixmap(materialIconPixmap(icon, QColor(0xFFA7B5AE), 22, ratio), QIcon::Disabled);
    }
    button->setIcon(image);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(44, 44);
    button->setProperty("variant", QStringLiteral("quantity"));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    // No handler means a disabled button, so leaving out onDecrease greys the minus. This has to
    // read onClick before the move below empties it.
    button->setEnabled(bool(onClick));
    if (onClick) QObject::connect(button, &QToolButton::clicked, button, [onClick = std::move(onClick)] { onClick(); });
    return button;
}

QuantityStepper::QuantityStepper(const QString& itemName, qint64 quantity, std::function<void()> onDecrease,
                                 std::function<void()> onIncrease, const QString& quantityLabel,
                                 QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // At 1 the next decrease takes away the last unit, hence a tooltip that says remove and not
    // reduce.
    const QString decreaseTip = (quantity == 1 ? QStringLiteral("Remover uma unidade de ")
                                               : QStringLiteral("Diminuir quantidade de ")) +
                                itemName;
    decrease_ = createQuantityButton(QStringLiteral("remove"), decreaseTip, std::move(onDecrease), this);
    decrease_->setObjectName(QStringLiteral("quantity-decrease"));

    // A non-empty quantityLabel replaces the number both on screen and for screen readers.
    quantity_ = new QLabel(quantityLabel.isEmpty() ? QString::number(quantity) : quantityLabel, this);
    quantity_->setObjectName(QStringLiteral("quantity-value"));
    quantity_->setTextFormat(Qt::PlainText);
    quantity_->setAlignment(Qt::AlignCenter);
    quantity_->setMinimumWidth(24);
    applyTextStyle(quantity_, {.weight = QFont::DemiBold});
    quantity_->setAccessibleName(!quantityLabel.isEmpty() ? quantityLabel
                                 : quantity == 1          ? QStringLiteral("1 unidade")
                                                 : QString::number(quantity) + QStringLiteral(" unidades"));

    increase_ =
        createQuantityButton(QStringLiteral("add"), QStringLiteral("Aumentar quantidade de ") + itemName,
                             std::move(onIncrease), this);
    increase_->setObjectName(QStringLiteral("quantity-increase"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(decrease_);
    layout->addWidget(quantity_);
    layout->addWidget(increase_);
}
