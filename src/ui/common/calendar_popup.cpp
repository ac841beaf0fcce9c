/*
 * Attaches a calendar to a date field through a trailing button and an event filter on its line
 * edit, both of which lead to openCalendar. The popup is built on the first opening as a named
 * child of the field and found again by that name later, so no pointer to it is stored. Each
 * opening selects a day from the typed text; picking a day writes it back and returns the keyboard
 * to the line edit.
 */
#include "ui/common/calendar_popup.h"

#include "ui/common/material_icons.h"
#include "ui/common/pos_field.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QToolButton>
#include <QVBoxLayout>

#include <functional>

namespace {

const QString dateForm = QStringLiteral("dd/MM/yyyy");

// Gives an invalid date for text that is empty, in another form or no real day, such as
// 31/02/2024.
QDate typedDate(const QLineEdit* edit) {
    return QDate::fromString(edit->text().trimmed(), dateForm);
}

void openCalendar(PosField* field, QDate earliest, QDate latest) {
    QLineEdit* edit = field->lineEdit();
    auto* popup = field->findChild<QFrame*>(QStringLiteral("calendar-popup"), Qt::FindDirectChildrenOnly);
    if (!popup) {
        popup = new QFrame(field, Qt::Popup);
        popup->setObjectName(QStringLiteral("calendar-popup"));
        popup->setFrameShape(QFrame::StyledPanel);
        auto* layout = new QVBoxLayout(popup);
        layout->setContentsMargins(4, 4, 4, 4);
        auto* calendar = new QCalendarWidget(popup);
        calendar->setObjectName(QStringLiteral("calendar"));
        calendar->setLocale(QLocale(QLocale::Portuguese, QLocale::Brazil));
        calendar->setFirstDayOfWeek(Qt::Sunday);
        calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
        // Set once, when the popup is built; later openings reuse this range.
        calendar->setDateRange(earliest, latest);
        layout->addWidget(calendar);
        // The captured pointers stay good while the popup lives, as it is a child of the field. An
        // error shown for the earlier text is cleared along with the replacement.
        const auto pick = [field, edit, popup](QDate date) {
            edit->setText(date.toString(dateForm));
            field->setErrorText({});
            popup->close();
            edit->setFocus(Qt::PopupFocusReason);
        };
        // A click picks; the arrow keys move and Enter picks.
        QObject::connect(calendar, &QCalendarWidget::clicked, popup, pick);
        QObject::connect(calendar, &QCalendarWidget::activated, popup, pick);
    }
    auto* calendar = popup->findChild<QCalendarWidget*>();
    const QDate typed = typedDate(edit);
    const QDate shown = typed.isValid() ? typed : QDate::currentDate();
    // A typed day outside the range moves to the nearest end: with a latest day of 31/12/2024,
    // 15/03/2025 selects 31/12/2024. The field's text is left alone until a day is picked. The
    // range must not be reversed, as qBound needs its lower end first.
    calendar->setSelectedDate(qBound(earliest, shown, latest));
    popup->adjustSize();
    // A popup is a window of its own, so the point below the field's lower left corner is given in
    // screen coordinates.
    popup->move(field->mapToGlobal(QPoint(0, field->height())));
    popup->show();
    // Gives the calendar the keyboard, so the arrow keys and Enter work at once.
    calendar->setFocus(Qt::PopupFocusReason);
}

// The keys of a date field with a calendar: Alt+Down and F4, as in a date edit.
class CalendarKeys : public QObject {
  public:
    CalendarKeys(QObject* parent, std::function<void()> open) : QObject(parent), open_(std::move(open)) {}

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            // Compares the whole combination, so F4 with a modifier, such as Alt+F4, is passed on.
            if (key->keyCombination() == QKeyCombination(Qt::AltModifier, Qt::Key_Down) ||
                key->keyCombination() == QKeyCombination(Qt::NoModifier, Qt::Key_F4)) {
                open_();
                // Keeps the key from also reaching the line edit.
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    std::function<void()> open_;
};

}  // namespace

QToolButton* addCalendarPopup(PosField* field, QDate earliest, QDate latest) {
    auto* button = new QToolButton;
    button->setObjectName(QStringLiteral("calendar-button"));
    button->setAutoRaise(true);
    button->setFont(materialIconFont(20));
    button->setText(materialIcon(u"calendar_month"));
    button->setToolTip(QStringLiteral("Escolher no calendário"));
    button->setAccessibleName(button->toolTip());
    button->setCursor(Qt::PointingHandCursor);
    // Reached with Tab, while a click does not move the keyboard to the button.
    button->setFocusPolicy(Qt::TabFocus);
    field->setTrailing(button);
    QObject::connect(button, &QToolButton::clicked, field,
                     [field, earliest, latest] { openCalendar(field, earliest, latest); });
    // The filter is a child of the field and is deleted with it.
    field->lineEdit()->installEventFilter(new CalendarKeys(field, [field, earliest, latest] {
        openCalendar(field, earliest, latest);
    }));
    return button;
}

QCalendarWidget* fieldCalendar(const PosField* field) {
    auto* popup = field->findChild<QFrame*>(QStringLiteral("calendar-popup"), Qt::FindDirectChildrenOnly);
    return popup ? popup->findChild<QCalendarWidget*>() : nullptr;
}
