#pragma once

#include "ui/common/pos_field.h"

#include <QLabel>
#include <QStringList>
#include <QWidget>

// What an open form says it refuses: the errors under its fields, then the refusal under them all.
inline QStringList formRefusals(QWidget* form) {
    QStringList said;
    for (PosField* field : form->findChildren<PosField*>())
        if (field->isVisibleTo(form) && !field->errorText().isEmpty()) said << field->errorText();
    for (QLabel* label : form->findChildren<QLabel*>(QStringLiteral("operation-form-refusal")))
        if (label->isVisibleTo(form)) said << label->text();
    return said;
}
