#pragma once

// Announcements to assistive technology. Qt 6.4 has no announcement event of its own, so a screen
// keeps the widget's accessible name (or description) current and sends the matching accessibility
// event; screen readers read a changed name of a live widget, and an alert at once. Every screen
// announces through these functions, so they all speak the same way.
//
// Qt delivers the events only while an assistive technology is active, which the offscreen test
// platform never is; the last announcement of each widget and an optional observer let tests read
// what was said.

#include <QAccessible>
#include <QString>

#include <functional>

class QObject;
class QWidget;

// Sets the accessible name (the description for QAccessible::DescriptionChanged) of widget to
// text and sends the event. QAccessible::Alert is for a message to be read at once, as an error.
void announce(QWidget* widget, const QString& text, QAccessible::Event event = QAccessible::NameChanged);

// For a widget that its screen rebuilds: announces only when text differs from the one last
// announced under the widget's object name on screen, so an unchanged figure is not read again.
// An empty text announces nothing and is remembered, so the next text is announced.
void announceChange(QObject* screen, QWidget* widget, const QString& text,
                    QAccessible::Event event = QAccessible::NameChanged);

// A selectable button: its checked state and a description of it ("selecionado" or "não
// selecionado"), announced when it changes from the last one on screen (see announceChange); the
// state a button is first built with is not announced.
void announceSelected(QObject* screen, QWidget* button, bool selected);

// The last text announced for widget, empty when none.
QString lastAnnouncement(const QWidget* widget);

// Called with each announcement when set (tests record them here).
std::function<void(const QWidget* widget, const QString& text)>& announcementObserver();
