/*
 * Builds list rows in pages from a cursor that hands out one row per call. The constructor makes
 * the first page; once the widget is shown or reparented, follow finds the nearest scroll area
 * above it, and fill fetches another page when the view nears the end.
 */
#include "ui/common/paged_rows.h"

#include <QEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

PagedRows::PagedRows(Next next, QWidget* parent, int spacing, int page)
    : QWidget(parent), next_(std::move(next)), page_(std::max(1, page)) {
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(spacing);
    fetchMore();
}

bool PagedRows::fetchMore() {
    for (int i = 0; i < page_ && next_; ++i) {
        QWidget* row = next_();
        if (!row) {
            // Dropping the cursor is what marks the end for atEnd and fill.
            next_ = nullptr;
            break;
        }
        layout_->addWidget(row);
        ++count_;
    }
    return next_ != nullptr;
}

bool PagedRows::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) follow();
    return QWidget::event(event);
}

void PagedRows::follow() {
    QScrollArea* scroll = nullptr;
    for (QWidget* up = parentWidget(); up && !scroll; up = up->parentWidget())
        scroll = qobject_cast<QScrollArea*>(up);
    // Repeated shows come through here, so the same area must not be connected twice.
    if (!scroll || scroll == scroll_) return;
    scroll_ = scroll;
    QScrollBar* bar = scroll->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, &PagedRows::fill);
    connect(bar, &QScrollBar::rangeChanged, this, &PagedRows::fill);
    QTimer::singleShot(0, this, &PagedRows::fill);
}

void PagedRows::fill() {
    if (!next_ || !scroll_ || !isVisible()) return;
    // With 500 left below the view and a viewport 600 high, a page is added; the longer range then
    // emits rangeChanged and runs this again.
    QScrollBar* bar = scroll_->verticalScrollBar();
    // The next page comes when less than a screenful is left below the view.
    if (bar->maximum() - bar->value() <= scroll_->viewport()->height()) fetchMore();
}

PagedRows::Next chainCursors(QList<PagedRows::Next> parts) {
    // Copies of the returned function share this position.
    auto at = std::make_shared<qsizetype>(0);
    return [parts = std::move(parts), at]() -> QWidget* {
        while (*at < parts.size()) {
            if (parts.at(*at))
                if (QWidget* row = parts.at(*at)()) return row;
            ++*at;
        }
        return nullptr;
    };
}
