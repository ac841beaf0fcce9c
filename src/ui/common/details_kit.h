#pragma once

// Parts of the details dialogs of a sale and of a fiscal document.

#include "ui/common/design.h"

#include <QFrame>
#include <QPointer>
#include <QVBoxLayout>

#include <functional>
#include <utility>

// A thin rule between the sections of a details dialog.
inline QFrame* detailsDivider(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFixedHeight(1);
    line->setStyleSheet(
        QStringLiteral("background: #%1;").arg(PosColors::border & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    return line;
}

// Puts an empty body in place of the dialog's body and answers its column. The old body is deleted
// later: the button whose handler asked for the new one may be in it.
inline QVBoxLayout* freshBody(QPointer<QWidget>& body, QWidget* parent) {
    if (body) {
        body->hide();
        body->deleteLater();
    }
    body = new QWidget(parent);
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    return layout;
}

// Work started from a dialog's button (a form, a preview, another dialog) runs a nested event
// loop; rebuilding the dialog meanwhile would delete that button under its own handler, so the
// rebuild waits until the work returns.
class DeferredRebuild {
  public:
    explicit DeferredRebuild(std::function<void()> rebuild) : rebuild_(std::move(rebuild)) {}
    void request() {
        if (depth_ > 0)
            dirty_ = true;
        else
            rebuild_();
    }
    template <typename F>
    void nested(F&& work) {
        ++depth_;
        work();
        if (--depth_ == 0 && dirty_) {
            dirty_ = false;
            rebuild_();
        }
    }

  private:
    std::function<void()> rebuild_;
    int depth_ = 0;
    bool dirty_ = false;
};
