/*
 * Keeps one build function for a page and reruns it on each refresh, swapping the old content for
 * the new by retiring it rather than deleting it, so a handler still running in it can finish.
 */
#include "ui/restaurant/built_page.h"

#include <QScrollArea>
#include <QVBoxLayout>

void BuiltPage::setBuild(std::function<void()> build) {
    build_ = std::move(build);
    refresh();
}

void BuiltPage::refresh() {
    if (build_) build_();
}

QVBoxLayout* BuiltPage::freshBody(QPointer<QWidget>& body, QVBoxLayout* host) {
    retire(body);
    body = new QWidget;
    host->addWidget(body, 1);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    return layout;
}

void BuiltPage::buildInScroll(Observable& engine, std::function<QWidget*()> build) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* scroll = new QScrollArea(this);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    layout->addWidget(scroll);
    follow(engine);
    // The scroll area is a child of the page, so the build function stored in the page can hold
    // its plain pointer.
    setBuild([this, scroll, build = std::move(build)] { replaceContent(scroll, build()); });
}

void BuiltPage::replaceContent(QScrollArea* scroll, QWidget* content) {
    if (QWidget* old = scroll->takeWidget()) {
        // Taken out of the scroll area it has no parent: the page keeps it until it is swept.
        old->setParent(this);
        retire(old);
    }
    scroll->setWidget(content);
}
