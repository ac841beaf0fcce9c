/*
 * Remembers the keyboard's place as a path of object names rather than pointers, because the
 * widgets may be gone by the time it is used. FocusSpot::inside has to run before the rebuild, and
 * restoreIn once the new widgets are visible, since hidden ones are passed over. The same test for
 * Tab focus decides where a restored focus lands and where an opened area starts. Separately, an
 * event filter on the application scrolls newly focused controls into view.
 */
#include "ui/common/focus_spot.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPointer>
#include <QScrollArea>
#include <QTimer>
#include <QWidget>

namespace {

bool takesFocus(const QWidget* widget) {
    return widget->isVisible() && widget->isEnabled() && (widget->focusPolicy() & Qt::TabFocus);
}

// The control that stands in for one that a rebuild replaced.
QString successor(const QString& name) {
    if (name == QLatin1String("quantity-add")) return QStringLiteral("quantity-increase");
    if (name == QLatin1String("quantity-decrease")) return QStringLiteral("quantity-add");
    // Asking for the bill leads to receiving it (not to its neighbour that takes the request back).
    if (name == QLatin1String("request-bill")) return QStringLiteral("receive-bill");
    return {};
}

}  // namespace

FocusSpot FocusSpot::inside(const QWidget* part) {
    FocusSpot spot;
    const QWidget* focus = part ? part->window()->focusWidget() : nullptr;
    // isAncestorOf is false for the widget itself, so focus on part itself counts as outside, like
    // no focus at all.
    if (!focus || !part->isAncestorOf(focus)) return spot;
    // Set even when no widget on the way up has a usable name; the path is then empty and
    // restoreIn returns false.
    spot.held_ = true;
    for (const QWidget* widget = focus; widget && widget != part; widget = widget->parentWidget())
        // Qt's own parts (a scroll area's viewport) are named alike everywhere and tell nothing.
        if (!widget->objectName().isEmpty() && !widget->objectName().startsWith(QLatin1String("qt_")))
            spot.path_.prepend(widget->objectName());
    return spot;
}

bool FocusSpot::restoreIn(QWidget* part) const {
    if (!part || path_.isEmpty()) return false;
    QWidget* found = part;
    // Each name is searched among all descendants of the last match, the exact name before its
    // successor. A missing name ends the walk at the deepest match: for a path of list, row,
    // remove with remove gone, the focus goes to row or to the first focusable control in it.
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
    // The focus chain is a ring through the whole window, so the walk ends on returning to root,
    // and widgets outside root are skipped rather than ending it.
    for (QWidget* widget = root->nextInFocusChain(); widget && widget != root; widget = widget->nextInFocusChain()) {
        if (!root->isAncestorOf(widget)) continue;
        if (takesFocus(widget)) return widget;
    }
    return nullptr;
}

namespace {

constexpr char entryProperty[] = "pdvEntry";

class FocusFollow : public QObject {
  public:
    using QObject::QObject;

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Polish) {
            // Item views are no QScrollArea, so lists and tables keep their Tab stop.
            if (auto* scroll = qobject_cast<QScrollArea*>(watched)) scroll->setFocusPolicy(Qt::NoFocus);
        } else if (event->type() == QEvent::FocusIn && watched->isWidgetType()) {
            // After the layout of content built together with the focus has placed it.
            QPointer<QWidget> widget = static_cast<QWidget*>(watched);
            // With the widget as context the call is dropped if it is destroyed first; hasFocus
            // drops it when the focus has already moved on.
            QTimer::singleShot(0, widget, [widget] {
                if (widget && widget->hasFocus()) scrollIntoView(widget);
            });
        }
        return false;
    }

  private:
    static void scrollIntoView(QWidget* widget) {
        // In a list, the keyboard is on its current row rather than on the whole list.
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        const QModelIndex current = view ? view->currentIndex() : QModelIndex();
        const QRect row = current.isValid() ? view->visualRect(current) : QRect();
        // Goes from the innermost scroll area outwards, so nested areas each bring the control
        // into view.
        for (QWidget* above = widget->parentWidget(); above && !above->isWindow(); above = above->parentWidget()) {
            auto* scroll = qobject_cast<QScrollArea*>(above);
            if (!scroll || !scroll->widget() || !scroll->widget()->isAncestorOf(widget)) continue;
            if (row.isValid()) {
                const QPoint centre = view->viewport()->mapTo(scroll->widget(), row.center());
                // ensureVisible takes a point and margins, so half the row's size is passed: a row
                // of 200 by 40 gives margins of 108 and 28.
                scroll->ensureVisible(centre.x(), centre.y(), row.width() / 2 + 8, row.height() / 2 + 8);
            } else {
                scroll->ensureWidgetVisible(widget, 8, 8);
            }
        }
    }
};

}  // namespace

QWidget* entryControl(QWidget* root) {
    if (!root) return nullptr;
    for (QWidget* widget : root->findChildren<QWidget*>())
        if (widget->property(entryProperty).toBool() && takesFocus(widget)) return widget;
    return firstFocusable(root);
}

void markEntry(QWidget* control) {
    if (control) control->setProperty(entryProperty, true);
}

void installFocusFollow(QApplication& app) {
    // The filter dies with app and the pointer then reads null, so repeated calls install one
    // filter, yet a later application object can get its own.
    static QPointer<FocusFollow> installed;
    if (installed) return;
    installed = new FocusFollow(&app);
    app.installEventFilter(installed);
}
