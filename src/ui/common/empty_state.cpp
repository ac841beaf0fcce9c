/*
 * Builds the whole placeholder once, in the constructor: stretches in nested layouts hold a narrow
 * column in the middle, and the scroll area takes over when the room is too small. The labels keep
 * the texts that the getters read back.
 */
#include "ui/common/empty_state.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QVBoxLayout>

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    // The content grows to fill the view, which gives the stretches room to centre the column;
    // when the view is shorter than the content, it scrolls.
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // A column of readable width, centred both ways.
    auto* column = new QWidget(content);
    column->setMaximumWidth(400);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tile = new QLabel(column);
    tile->setObjectName(QStringLiteral("empty-state-icon"));
    tile->setFixedSize(60, 60);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(materialIconPixmap(icon, QColor(PosColors::muted), 30, qApp->devicePixelRatio()));
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 18px;").arg(QColor(PosColors::neutralFill).name()));
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    title_ = new QLabel(title, column);
    title_->setObjectName(QStringLiteral("empty-state-title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    applyTextStyle(title_, {.pixelSize = 17, .weight = QFont::DemiBold});
    layout->addWidget(title_);

    // Without a message neither the gap nor the label is made, and message_ stays null.
    if (!message.isEmpty()) {
        layout->addSpacing(6);
        message_ = new QLabel(message, column);
        message_->setObjectName(QStringLiteral("empty-state-message"));
        message_->setTextFormat(Qt::PlainText);
        message_->setAlignment(Qt::AlignCenter);
        message_->setWordWrap(true);
        applyTextStyle(message_, {.color = QColor(PosColors::muted)});
        layout->addWidget(message_);
    }
    // Against stretches of 1 on either side the column takes nearly all the width up to its
    // maximum: about 300 px of 306, but 400 of 1000, with 300 left on each side.
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    // The scroll area becomes the owner of content, which was made without a parent, and gets it
    // with its layout already filled.
    setWidget(content);
}
