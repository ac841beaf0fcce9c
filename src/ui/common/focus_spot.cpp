#include "ui/common/focus_spot.h"

#include <QApplication>
#include <QWidget>

namespace {

bool takesFocus(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The control that stands in for one that a rebuild replaced.
QString successor(const QString& name) {
    if (name == QLatin1String("quantity-add")) return QStringLiteral("quantity-increase");
    if (name == QLatin1String("quantity-decrease")) return QStringLiteral("quantity-add");
    return {};
}

}  // namespace

FocusSpot FocusSpot::inside(const QWidget* part) {
    FocusSpot spot;
    const QWidget* focus = part ? part->window()->focusWidget() : nullptr;
    if (!focus || !part->isAncestorOf(focus)) return spot;
    spot.held_ = true;
    for (const QWidget* widget = focus; widget && widget != part; widget = widget->parentWidget())
        if (!widget->objectName().isEmpty()) spot.path_.prepend(widget->objectName());
    return spot;
}

bool FocusSpot::restoreIn(QWidget* part) const {
    if (!part || path_.isEmpty()) return false;
    QWidget* found = part;
    for (const QString& name : path_) {
        QWidget* next = nullptr;
        for (const QString& candidate : {name, successor(name)}) {
            if (candidate.isEmpty()) continue;
            for (QWidget* child : found->findChildren<QWidget*>(candidate))
                if (child->isVisible()) {
                    next = child;
                    break;
                }
            if (next) break;
        }
        if (!next) break;
        found = next;
    }
    if (found == part) return false;
    QWidget* target = takesFocus(found) ? found : firstFocusable(found);
    if (!target) return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

QWidget* firstFocusable(QWidget* root) {
    if (!root) return nullptr;
    for (QWidget* widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain()) {
        if (!root->isAncestorOf(widget)) continue;
        if (takesFocus(widget)) return widget;
    }
    return nullptr;
}
