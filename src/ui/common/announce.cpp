/*
 * Puts a text on a widget as its accessible name or description, sends the matching accessibility
 * event, then records what was said. The two change-aware functions first ask changeOn, which
 * keeps the last text per object name in a dynamic property of the screen, so that memory outlives
 * the widgets a screen rebuilds. The last text announced is kept on the widget itself.
 */
#include "ui/common/announce.h"

#include <QVariantHash>
#include <QWidget>

namespace {

constexpr const char* lastProperty = "pdvAnnouncement";
constexpr const char* memoryProperty = "pdvAnnounced";

void record(QWidget* widget, const QString& text) {
    widget->setProperty(lastProperty, text);
    if (const auto& observer = announcementObserver()) observer(widget, text);
}

enum class Change { same, first, changed };

// How text compares with the last one remembered for the widget's key on screen; remembers it.
Change changeOn(QObject* screen, const QWidget* widget, const QString& text) {
    QVariantHash memory = screen->property(memoryProperty).toHash();
    // Widgets with the same object name on one screen share an entry, so names must differ for
    // their texts to be compared separately.
    const QString key = widget->objectName();
    const auto known = memory.constFind(key);
    if (known != memory.constEnd() && known->toString() == text) return Change::same;
    // Settled before the insert below, which may invalidate the iterator.
    const Change change = known == memory.constEnd() ? Change::first : Change::changed;
    memory.insert(key, text);
    screen->setProperty(memoryProperty, memory);
    return change;
}

}  // namespace

void announce(QWidget* widget, const QString& text, QAccessible::Event event) {
    if (!widget) return;
    if (event == QAccessible::DescriptionChanged)
        widget->setAccessibleDescription(text);
    else
        widget->setAccessibleName(text);
    if (event == QAccessible::ValueChanged) {
        // Value events carry the value and have a type of their own.
        QAccessibleValueChangeEvent changed(widget, text);
        QAccessible::updateAccessibility(&changed);
    } else {
        QAccessibleEvent changed(widget, event);
        QAccessible::updateAccessibility(&changed);
    }
    record(widget, text);
}

void announceChange(QObject* screen, QWidget* widget, const QString& text, QAccessible::Event event) {
    // changeOn must run before the empty test: it also stores the text, so "A", "", "A" announces
    // "A" twice.
    if (!screen || !widget || changeOn(screen, widget, text) == Change::same || text.isEmpty()) return;
    announce(widget, text, event);
}

void announceSelected(QObject* screen, QWidget* button, bool selected) {
    if (!screen || !button) return;
    const QString state = selected ? QStringLiteral("selecionado") : QStringLiteral("não selecionado");
    // Set even when nothing is announced, since a rebuilt button starts without a description.
    button->setAccessibleDescription(state);
    // The bar as first drawn is not news; a later change of selection is.
    if (changeOn(screen, button, state) != Change::changed) return;
    // These flags name the states that changed, not their new values, so they are true for a
    // deselection too.
    QAccessible::State changed;
    changed.checked = true;
    changed.selected = true;
    QAccessibleStateChangeEvent event(button, changed);
    QAccessible::updateAccessibility(&event);
    record(button, button->accessibleName() + QStringLiteral(", ") + state);
}

QString lastAnnouncement(const QWidget* widget) {
    return widget ? widget->property(lastProperty).toString() : QString();
}

std::function<void(const QWidget*, const QString&)>& announcementObserver() {
    static std::function<void(const QWidget*, const QString&)> observer;
    return observer;
}
