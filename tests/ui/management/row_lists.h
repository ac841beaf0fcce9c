#pragma once

// Reading and tapping the rows of the item-model lists (RowListView) the way the operator does:
// rows are found by their key, and a tap is a real click on the row's place in the view.

#include "ui/common/row_list.h"
#include "ui/management/management_areas.h"

#include <QApplication>

#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <utility>

// The visible lists under root, in creation order.
inline QList<RowListView*> rowLists(QWidget* root) {
    QList<RowListView*> lists;
    if (!root) return lists;
    for (RowListView* view : root->findChildren<RowListView*>())
        if (view->isVisible()) lists.append(view);
    return lists;
}

// Every row of the visible lists under root, top to bottom.
inline QList<ListRow> listRows(QWidget* root) {
    QList<ListRow> rows;
    for (RowListView* view : rowLists(root))
        for (int i = 0; i < view->rows()->count(); ++i) rows.append(view->rows()->rowAt(i));
    return rows;
}

// The keys of the rows under root that start with prefix.
inline QStringList rowKeys(QWidget* root, const QString& prefix) {
    QStringList keys;
    for (const ListRow& row : listRows(root))
        if (row.key.startsWith(prefix)) keys.append(row.key);
    return keys;
}

// The first visible row with this key under root: its list and place, or no list.
inline std::pair<RowListView*, int> findRow(QWidget* root, const QString& key) {
    for (RowListView* view : rowLists(root)) {
        const int at = view->rows()->find(key);
        if (at >= 0) return {view, at};
    }
    return {nullptr, -1};
}

inline std::optional<ListRow> rowWithKey(QWidget* root, const QString& key) {
    const auto [view, at] = findRow(root, key);
    if (!view) return std::nullopt;
    return view->rows()->rowAt(at);
}

// Clicks the row with this key; false when no visible list holds it.
inline bool clickRow(QWidget* root, const QString& key) {
    const auto [view, at] = findRow(root, key);
    if (!view) return false;
    const QRect rect = view->rowRect(at);
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

// Runs the queued refreshes, waits for the reports' workers and their continuations, then the
// deferred deletes: tests look at the screen as the operator would a moment later.
inline void flushScreens() {
    QCoreApplication::sendPostedEvents();
    for (int waited = 0; waited < 10000; waited += 2) {
        bool busy = false;
        for (QWidget* top : QApplication::topLevelWidgets())
            for (ReportsArea* area : top->findChildren<ReportsArea*>()) busy = busy || area->computing();
        if (!busy) break;
        QTest::qWait(2);
    }
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}
