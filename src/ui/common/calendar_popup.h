#pragma once

#include <QDate>

class PosField;
class QCalendarWidget;
class QToolButton;
class QWidget;

// Gives a typed date field (dd/MM/yyyy) a calendar that drops below it, opened by a trailing
// button or by Alt+Down or F4 in the field. A day picked with the mouse or with the arrow keys and
// Enter is written into the field in the typed form; Escape closes the calendar without a change.
// The field stays the place to type, so its own checks of the text still decide.
QToolButton* addCalendarPopup(PosField* field, QDate earliest, QDate latest);

// The calendar shown by the field: null until first opened.
QCalendarWidget* fieldCalendar(const PosField* field);
