#pragma once

#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/pos_field.h"
#include "ui/management/management_page.h"
#include "ui/common/management_parts.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/ui_test_support.h"
#include "../row_lists.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>
#include <QVBoxLayout>

// Areas refresh in the next turn of the event loop and delete replaced content later; tests look
// at the screen as it is after both.
inline void flushDeletes() {
    flushScreens();
}

inline Product piece(const QString& code, qint64 price = 500) {
    return Product{.code = code, .name = "Produto " + code, .price = price, .unit = ProductUnit::piece};
}

inline Product kilo(const QString& code, qint64 price = 4000) {
    return Product{.code = code, .name = "Granel " + code, .price = price, .unit = ProductUnit::kilogram};
}

inline Product service(const QString& code, qint64 price = 1000) {
    return Product{.code = code, .name = "Serviço " + code, .price = price, .unit = ProductUnit::service};
}

inline PosField* formField(QWidget* form, int index) {
    return form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
}

inline QStringList formLabels(QWidget* form) {
    QStringList labels;
    for (int i = 0; PosField* field = formField(form, i); ++i) labels.append(field->label());
    return labels;
}

inline QString formText(QWidget* form, int index) {
    PosField* field = formField(form, index);
    if (!field) return "<no field>";
    if (auto* combo = qobject_cast<QComboBox*>(field->editor())) return combo->currentText();
    return field->lineEdit() ? field->lineEdit()->text() : QString();
}

inline void setFieldText(QWidget* form, int index, const QString& text) {
    PosField* field = formField(form, index);
    ASSERT_NE(field, nullptr) << index;
    ASSERT_NE(field->lineEdit(), nullptr) << index;
    field->lineEdit()->setText(text);
}

inline void chooseOption(QWidget* form, int index, const QString& option) {
    PosField* field = formField(form, index);
    ASSERT_NE(field, nullptr) << index;
    auto* combo = qobject_cast<QComboBox*>(field->editor());
    ASSERT_NE(combo, nullptr);
    const int at = combo->findText(option);
    ASSERT_GE(at, 0) << option.toStdString();
    combo->setCurrentIndex(at);
}

inline QString fieldError(QWidget* form, int index) {
    PosField* field = formField(form, index);
    return field ? field->errorText() : "<no field>";
}

// Every floating message posted over the window so far: the one on screen, then the queued ones.
inline QStringList messages(QWidget* window) {
    PosMessageArea* area = PosMessageArea::of(window, false);
    if (!area) return {};
    QStringList texts;
    if (!area->currentText().isEmpty()) texts.append(area->currentText());
    texts.append(area->pendingTexts());
    return texts;
}

// A back-office screen over a counter engine with a small catalogue, in a shown window.
class OfficeFixture : public ::testing::Test {
  protected:
    explicit OfficeFixture(const QList<Product>& catalogue = {piece("P1"), kilo("K1"), service("S1")})
        : pos("Ana"), management(pos, catalogue) {
        window.resize(1100, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        window.show();
    }

    ManagementPage& open() {
        page = new ManagementPage(management, ManagementPageOptions{}, &window);
        window.layout()->addWidget(page);
        page->show();
        return *page;
    }

    template <typename T = QWidget>
    T* find(const QString& name) {
        flushDeletes();
        return window.findChild<T*>(name);
    }

    // The visible rows under a panel, as "first line | second line".
    QStringList rows(const QString& panel) {
        flushDeletes();
        QStringList out;
        QWidget* scope = window.findChild<QWidget*>(panel);
        if (!scope) return out;
        for (OfficeRow* row : scope->findChildren<OfficeRow*>())
            if (row->isVisible()) out.append(row->title() + " | " + row->subtitle());
        for (const ListRow& row : listRows(scope)) out.append(row.first + " | " + row.second);
        return out;
    }

    // The row of a list with this key, as the delegate paints it; "<no row>" at the end when none.
    ListRow listRow(const QString& key) {
        flushDeletes();
        return rowWithKey(&window, key).value_or(ListRow{.trailing = "<no row>"});
    }

    // Taps the row of a list with this key.
    void tapRow(const QString& key) {
        flushDeletes();
        ASSERT_TRUE(clickRow(&window, key)) << key.toStdString();
    }

    bool panelShows(const QString& panel, const QString& text) {
        flushDeletes();
        QWidget* scope = window.findChild<QWidget*>(panel);
        if (!scope) return false;
        for (QLabel* label : scope->findChildren<QLabel*>())
            if (label->isVisible() && label->text() == text) return true;
        return false;
    }

    void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, {}, QPoint(10, widget->height() / 2));
    }

    PosController pos;
    ManagementController management;
    QWidget window;
    QPointer<ManagementPage> page;
};
