#pragma once

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QCoreApplication>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QWidget>

#include <algorithm>
#include <ostream>
#include <vector>

inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << "\n  " << texts.join("\n  ").toStdString();
}

// Lets queued refreshes run, workers end and replaced content go, so what is read is what shows.
// A report answers a turn after its worker, and may queue one more run, hence a few passes.
inline void settleScreens() {
    for (int pass = 0; pass < 6; ++pass) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Every text the area shows, top to bottom and left to right: labels, fields, buttons, accessible
// names (painted tiles carry their lines there) and the rows of item views with each of their
// roles. Each entry names its widget, so a difference says where it is.
inline QStringList shownTexts(QWidget* area) {
    struct Entry {
        QPoint at;
        QString text;
    };
    std::vector<Entry> entries;
    const auto add = [&](QWidget* widget, const QString& what, const QString& text) {
        if (text.isEmpty()) return;
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        entries.push_back({widget->mapTo(area, QPoint(0, 0)),
                           name + QLatin1Char(' ') + what + QStringLiteral(": ") + text});
    };
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(area)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(widget, QStringLiteral("label"), label->text());
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            add(widget, QStringLiteral("field"), edit->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(widget, QStringLiteral("button"), button->text());
        add(widget, QStringLiteral("name"), widget->accessibleName());
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        if (!view || !view->model()) continue;
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                QStringList values;
                for (int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)})
                    values.append(index.data(role).toString());
                for (int role = Qt::UserRole + 1; role <= Qt::UserRole + 12; ++role) {
                    const QVariant value = index.data(role);
                    if (value.canConvert<QString>()) values.append(value.toString());
                }
                add(widget, QStringLiteral("row %1.%2").arg(row).arg(column), values.join(QLatin1Char('|')));
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.at.y() != b.at.y()) return a.at.y() < b.at.y();
        if (a.at.x() != b.at.x()) return a.at.x() < b.at.x();
        return a.text < b.text;
    });
    QStringList texts;
    for (const Entry& entry : entries) texts.append(entry.text);
    return texts;
}
