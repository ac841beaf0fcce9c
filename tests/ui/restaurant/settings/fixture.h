/*
 * Gives the settings tests a page in a real window over live controllers, with helpers to read and
 * fill its forms, menus and rows by object name. A test calls open, looks widgets up with find and
 * hands the dialogs it meets to the form helpers. Fields are addressed by their position in the
 * form, counted from 0. Widgets waiting to be deleted are cleared before a lookup, because the
 * page rebuilds its areas when the restaurant changes.
 */
#pragma once

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_field.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "ui/ui_test_support.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QToolButton>
#include <QVBoxLayout>

inline void flushDeletes() {
    // Deferred deletions are skipped by a plain run of posted events and must be asked for by
    // type. The null receiver means they are delivered for every object.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline QWidget* formEditor(QWidget* form, int index) {
    auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
    return field ? field->editor() : nullptr;
}

// Gives the typed text or the chosen option. A field that does not exist reads as empty text, the
// same as one left blank.
inline QString fieldText(QWidget* form, int index) {
    QWidget* editor = formEditor(form, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) return edit->text();
    if (auto* combo = qobject_cast<QComboBox*>(editor)) return combo->currentText();
    return {};
}

inline QString fieldError(QWidget* form, int index) {
    auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
    return field ? field->errorText() : QString();
}

inline QStringList formOptions(QWidget* form, int index) {
    QStringList options;
    if (auto* combo = qobject_cast<QComboBox*>(formEditor(form, index)))
        for (int i = 0; i < combo->count(); ++i) options.append(combo->itemText(i));
    return options;
}

// Sets a text field or chooses an option of a choice field.
inline void setField(QWidget* form, int index, const QString& text) {
    QWidget* editor = formEditor(form, index);
    if (auto* edit = qobject_cast<QLineEdit*>(editor)) {
        // Replaces the whole text in one step. This emits textChanged but not textEdited, which Qt
        // keeps for real typing.
        edit->setText(text);
    } else if (auto* combo = qobject_cast<QComboBox*>(editor)) {
        // The option must match in full, including case. A failed assertion here leaves this
        // helper but lets the calling handler go on.
        const int at = combo->findText(text);
        ASSERT_GE(at, 0) << text.toStdString();
        combo->setCurrentIndex(at);
    } else {
        ADD_FAILURE() << "no field " << index;
    }
}

// Clicks and returns without waiting, so a refusal is read right after it by the caller. Whether
// the form closed is also for the caller to check.
inline void confirmForm(QWidget* form) {
    QTest::mouseClick(form->findChild<QPushButton*>(QStringLiteral("operation-form-confirm")),
                      Qt::LeftButton);
}

// The texts of the entries of the actions menu with this key.
inline QStringList menuEntries(QWidget* root, const QString& key) {
    QStringList texts;
    auto* button = root->findChild<QToolButton*>(key);
    if (!button || !button->menu()) return texts;
    for (QAction* action : button->menu()->actions()) texts << action->text();
    return texts;
}

// The widget a click at the centre of w reaches: w itself unless something takes it first.
inline QWidget* clickTarget(QWidget* w) {
    QWidget* window = w->window();
    // childAt gives the deepest visible child at that point in window coordinates, so a widget
    // lying over w would be returned in its place.
    return window->childAt(w->mapTo(window, w->rect().center()));
}

inline void triggerEntry(QWidget* root, const QString& key, const QString& text) {
    auto* button = root->findChild<QToolButton*>(key);
    ASSERT_NE(button, nullptr) << key.toStdString();
    for (QAction* action : button->menu()->actions())
        if (action->text() == text) {
            // Runs the action without popping up the menu, which would otherwise wait for input.
            // It returns at once, because the action may rebuild the row that owns this menu while
            // the loop is still on it.
            action->trigger();
            return;
        }
    ADD_FAILURE() << "no entry " << text.toStdString();
}

inline QStringList rowTexts(QWidget* row) {
    QStringList texts;
    // Empty labels are dropped, so positions count the visible texts: tests take 0 as the title
    // and 1 as the subtitle. Text painted by a widget that is not a label does not appear here.
    for (QLabel* label : row->findChildren<QLabel*>())
        if (!label->text().isEmpty()) texts << label->text();
    return texts;
}

inline QString floatingMessage(QWidget* window) {
    // No message area and an area with nothing to say both give empty text. Messages still waiting
    // their turn are included, so one queued behind another is not missed.
    PosMessageArea* area = PosMessageArea::of(window, false);
    if (!area) return {};
    QStringList texts{area->currentText()};
    texts << area->pendingTexts();
    return texts.join(QStringLiteral("\n"));
}

class SettingsFixture : public ::testing::Test {
  protected:
    SettingsFixture() : pos("Ana"), management(pos, {}), restaurant(pos, management) {}

    // The page over a window of this size, shown.
    RestaurantSettingsPage* open(RestaurantSettingsArea area, QSize size = {1280, 720}) {
        // A second call in the same test replaces the window and destroys the earlier page, so
        // pointers found before it must not be used afterwards.
        window = std::make_unique<QWidget>();
        window->resize(size);
        auto* layout = new QVBoxLayout(window.get());
        // Without margins the page is exactly as large as the window, which the layout tests rely
        // on when they resize it.
        layout->setContentsMargins(0, 0, 0, 0);
        page = new RestaurantSettingsPage(
            restaurant, area, [this](const RestaurantAccountPtr& a) { served = a; }, window.get());
        layout->addWidget(page);
        window->show();
        settle();
        return page;
    }

    template <class T = QWidget>
    T* find(const QString& key) {
        flushDeletes();
        // Gives null when the name is missing or belongs to a widget of another type.
        return window->findChild<T*>(key);
    }

    // The order of these members matters: the controllers are built from one another in this
    // order, and the window, declared after them, is destroyed first, so the page is gone before
    // the restaurant it refers to.
    PosController pos;
    ManagementController management;
    RestaurantController restaurant;
    std::unique_ptr<QWidget> window;
    RestaurantSettingsPage* page = nullptr;
    RestaurantAccountPtr served;
};
