#pragma once

#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/management/management_areas.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_field.h"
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

inline Product piece(const QString& code, qint64 price = 500, qint64 cost = 0) {
    return Product{
        .code = code, .name = "Produto " + code, .price = price, .unit = ProductUnit::piece, .cost = cost};
}

// The visible texts under the panel with this key: its labels in creation order, then the rows of
// its lists (first line, second line, trailing text).
inline QStringList panelTexts(QWidget* root, const QString& key) {
    flushDeletes();
    QStringList texts;
    QWidget* panel = root->findChild<QWidget*>(key);
    if (!panel) return texts;
    for (QLabel* label : panel->findChildren<QLabel*>())
        if (label->isVisible() && !label->text().isEmpty()) texts.append(label->text());
    for (const ListRow& row : listRows(panel))
        for (const QString& text : {row.first, row.second, row.trailing})
            if (!text.isEmpty()) texts.append(text);
    return texts;
}

inline QStringList visibleButtons(QWidget* root) {
    flushDeletes();
    QStringList texts;
    for (QAbstractButton* button : root->findChildren<QPushButton*>())
        if (button->isVisible() && !button->text().isEmpty()) texts.append(button->text());
    return texts;
}

inline QString floatingMessage(QWidget* window) {
    PosMessageArea* area = PosMessageArea::of(window, false);
    return area ? area->currentText() : QString();
}

// The editor of the operation form's field at index.
inline QWidget* formEditor(QWidget* form, int index) {
    auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
    return field ? field->editor() : nullptr;
}

class OfficeFixture : public ::testing::Test {
  protected:
    OfficeFixture() : pos("Ana"), management(pos, {piece("P1", 500, 200), piece("P2", 1000, 300)}) {
        management.setOperatorName("Ana");
        window.resize(1000, 800);
        auto* layout = new QVBoxLayout(&window);
        auto* scroll = new QScrollArea(&window);
        scroll->setWidgetResizable(true);
        layout->addWidget(scroll);
        scroll_ = scroll;
        window.show();
    }

    // Puts the area in the window, under a scroll area as the back-office frame does.
    template <typename Area>
    Area* show(Area* area) {
        scroll_->setWidget(area);
        area->show();
        return area;
    }

    PosController pos;
    ManagementController management;
    QWidget window;
    QScrollArea* scroll_;
};
