/*
 * Gives the history tests an engine with its back office, a shown window, product builders and
 * helpers that drive an operation form by field index. The helpers find widgets by object name and
 * read only what is visible, and visibleButtons first flushes pending deletions so that replaced
 * widgets are not counted.
 */
#pragma once

#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/pos_field.h"
#include "ui/common/operation_form.h"
#include "ui/ui_test_support.h"

#include <QComboBox>
#include <QLineEdit>

// Replaced content is deleted later; tests look at the screen as it is after that.
inline void flushDeletes() {
    // A null receiver means the pending deletions of all objects in this thread are carried out,
    // not those of one widget.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

inline Product piece(const QString& code, qint64 price = 500) {
    return Product{.code = code, .name = "Produto " + code, .price = price, .unit = ProductUnit::piece};
}

inline Product service(const QString& code, qint64 price = 1000) {
    return Product{.code = code, .name = "Serviço " + code, .price = price, .unit = ProductUnit::service};
}

// The editor of the operation form's field at index.
inline QWidget* formEditor(QWidget* form, int index) {
    // Fields are numbered from 0. An unknown index gives null, which the casts in the helpers
    // below pass on as null.
    auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
    return field ? field->editor() : nullptr;
}

// A field that is missing or not a combo box gives an empty list, so a comparison with the
// expected options fails instead of crashing.
inline QStringList formOptions(QWidget* form, int index) {
    QStringList options;
    if (auto* combo = qobject_cast<QComboBox*>(formEditor(form, index)))
        for (int i = 0; i < combo->count(); ++i) options.append(combo->itemText(i));
    return options;
}

// A failed ASSERT returns from this helper only; the calling test goes on with its next line. The
// same holds for setFieldText.
inline void chooseOption(QWidget* form, int index, const QString& option) {
    auto* combo = qobject_cast<QComboBox*>(formEditor(form, index));
    ASSERT_NE(combo, nullptr);
    const int at = combo->findText(option);
    ASSERT_GE(at, 0) << option.toStdString();
    combo->setCurrentIndex(at);
}

inline void setFieldText(QWidget* form, int index, const QString& text) {
    auto* edit = qobject_cast<QLineEdit*>(formEditor(form, index));
    ASSERT_NE(edit, nullptr);
    edit->setText(text);
}

// The texts of the visible push buttons under root, in layout order of creation.
inline QStringList visibleButtons(QWidget* root, const QString& container = {}) {
    flushDeletes();
    QWidget* scope = container.isEmpty() ? root : root->findChild<QWidget*>(container);
    QStringList texts;
    if (!scope) return texts;
    // Buttons without text, such as those with only an icon, are left out.
    for (QPushButton* button : scope->findChildren<QPushButton*>())
        if (button->isVisible() && !button->text().isEmpty()) texts.append(button->text());
    return texts;
}

class RegisterFixture : public ::testing::Test {
  protected:
    RegisterFixture() : pos("Ana"), management(pos, {piece("P1"), service("S1")}) {
        window.resize(1200, 800);
        window.show();
    }

    // The order of these members matters: management is built from pos, so pos must be constructed
    // first and destroyed last.
    PosController pos;
    ManagementController management;
    QWidget window;
};
