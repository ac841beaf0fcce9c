/*
 * Puts a wrapping title beside an optional trailing widget and picks the title's font size from
 * the viewport. Showing or reparenting the heading runs followWindow, which moves the event filter
 * onto the window that now holds it; that window's resizes then reach applyViewport through
 * eventFilter.
 */
#include "ui/common/page_heading.h"

#include "ui/common/pos_heading_label.h"
#include "ui/common/pos_viewport.h"

#include <QEvent>
#include <QHBoxLayout>

PageHeading::PageHeading(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(new PosHeadingLabel(title, this)), trailing_(trailing) {
    title_->setObjectName(QStringLiteral("page-heading-title"));
    title_->setAccessibleName(title);
    title_->setWordWrap(true);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(title_, 1);
    if (trailing_) layout->addWidget(trailing_, 0, Qt::AlignVCenter);
    applyViewport();
}

bool PageHeading::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) followWindow();
    return QWidget::event(event);
}

bool PageHeading::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) applyViewport();
    return QWidget::eventFilter(watched, event);
}

void PageHeading::followWindow() {
    QWidget* top = PosViewport::windowOf(this);
    if (top != watchedWindow_) {
        // The old window must lose the filter, or its resizes would keep arriving here.
        // watchedWindow_ is a QPointer, so a window already destroyed reads as null and is
        // skipped.
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        if (top != this) top->installEventFilter(this);
    }
    applyViewport();
}

void PageHeading::applyViewport() {
    compact_ = PosViewport::of(this).compactChrome();
    QFont font = title_->font();
    font.setPixelSize(compact_ ? 22 : 28);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
}
