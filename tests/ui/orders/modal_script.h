#pragma once

// Drives a chain of modal dialogs: each time a different modal dialog becomes the active one (a
// new dialog opens, or the one under a closed dialog is active again), the next step runs on it.

#include "ui/form_refusals.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include <functional>

using ModalStep = std::function<void(QWidget* modal)>;

// Runs the steps, starting from the event loop after start(), and returns when every step ran and
// no modal dialog is left open. Open dialogs are rejected after a timeout so a test cannot hang.
inline void runModalScript(const std::function<void()>& start, QList<ModalStep> steps, int timeoutMs = 20000) {
    qsizetype next = 0;
    QPointer<QWidget> last;
    QTimer poll;
    poll.setInterval(5);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(&poll, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (clock.elapsed() > timeoutMs) {
            // The waits below may be stuck under this dialog: close it from here.
            if (auto* dialog = qobject_cast<QDialog*>(modal)) dialog->reject();
            return;
        }
        if (!modal || !modal->isVisible()) {
            last = nullptr;
            return;
        }
        if (modal == last) return;
        last = modal;
        if (next >= steps.size()) return;
        // Outside this slot, so that a step that waits or opens a dialog does not stop the polling.
        QPointer<QWidget> target = modal;
        QTimer::singleShot(0, [step = steps[next++], target] {
            if (target) step(target);
        });
    });
    poll.start();
    start();
    const bool finished = waitUntil(
        [&] { return next == steps.size() && !QApplication::activeModalWidget(); }, timeoutMs + 2000);
    poll.stop();
    if (!finished || clock.elapsed() > timeoutMs)
        ADD_FAILURE() << "modal script stopped at step " << next << " of " << steps.size();
}

// The shown widget of that name; screens replace their content, so hidden ones may linger.
template <typename T = QWidget>
T* shownChild(QWidget* root, const QString& name) {
    for (T* found : root->findChildren<T*>(name))
        if (found->isVisibleTo(root)) return found;
    return nullptr;
}

template <typename T = QWidget>
T* child(QWidget* root, const QString& name) {
    T* found = shownChild<T>(root, name);
    if (!found) ADD_FAILURE() << "no " << name.toStdString();
    return found;
}

// The line edit of the operation form's field at index.
inline QLineEdit* formField(QWidget* form, int index) {
    QWidget* field = child(form, QStringLiteral("operation-field-%1").arg(index));
    return field ? field->findChild<QLineEdit*>() : nullptr;
}

inline void setField(QWidget* form, int index, const QString& text) {
    if (QLineEdit* edit = formField(form, index)) edit->setText(text);
}

// Replaces the text as typed, so the field's edit handlers run.
inline void retype(QLineEdit* edit, const QString& text) {
    if (!edit) return;
    edit->selectAll();
    edit->del();
    typeText(edit, text);
}
inline void retype(QWidget* field, const QString& text) {
    retype(field ? field->findChild<QLineEdit*>() : nullptr, text);
}
