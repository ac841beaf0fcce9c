/*
 * Provides a two-line row widget that can react to taps, plus two helpers for a button and a
 * permission check. The row finds its own labels again by object name, so those names are part of
 * its contract.
 */
#pragma once

// Pieces shared by the reports panel and the stock counts page.

#include "pos/restaurant/restaurant.h"
#include "ui/common/pos_dialog.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

class QPushButton;

namespace report_kit {

// A list row: title, subtitle, an optional trailing element; tapping runs onTap when set.
class ReportRow : public QFrame {
  public:
    // An empty subtitle creates no label at all. The texts take the spare width, which leaves the
    // trailing widget at the right edge.
    ReportRow(const QString& title, const QString& subtitle, QWidget* trailing = nullptr,
              std::function<void()> onTap = {})
        : onTap_(std::move(onTap)) {
        auto* row = new QHBoxLayout(this);
        row->setContentsMargins(16, 10, 16, 10);
        auto* texts = new QVBoxLayout;
        texts->setSpacing(2);
        auto* titleLabel = new QLabel(title);
        titleLabel->setObjectName(QStringLiteral("row-title"));
        titleLabel->setWordWrap(true);
        texts->addWidget(titleLabel);
        if (!subtitle.isEmpty()) {
            auto* sub = new QLabel(subtitle);
            sub->setObjectName(QStringLiteral("row-subtitle"));
            sub->setWordWrap(true);
            sub->setStyleSheet(QStringLiteral("color: #5f6368;"));
            texts->addWidget(sub);
        }
        row->addLayout(texts, 1);
        if (trailing) row->addWidget(trailing);
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }
    // The constructor creates this label unconditionally, so the lookup is used without a null
    // check; subtitle() needs one.
    QString title() const { return findChild<QLabel*>(QStringLiteral("row-title"))->text(); }
    QString subtitle() const {
        auto* sub = findChild<QLabel*>(QStringLiteral("row-subtitle"));
        return sub ? sub->text() : QString();
    }

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        // Dragging off the row before letting go cancels the tap.
        if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
            // The callback may rebuild the panel that owns this row.
            auto tap = onTap_;
            // The lambda holds a copy of the callback, so it does not depend on onTap_ once
            // queued. Passing this as context drops the call if the row is deleted first.
            QTimer::singleShot(0, this, [tap] { tap(); });
        }
        QFrame::mouseReleaseEvent(event);
    }

  private:
    std::function<void()> onTap_;
};

QPushButton* toolbarButton(const QString& key, const QString& text, PosDialog::ActionStyle style);
bool managing(const RestaurantController& controller);

}  // namespace report_kit
