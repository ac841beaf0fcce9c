/*
 * Derives phone and compact layout decisions from a window's size.
 */
#include "ui/common/pos_viewport.h"

#include <QDialog>
#include <QWidget>

PosViewport PosViewport::of(const QWidget* context) {
    if (!context) return PosViewport(QSize(1280, 720));
    return PosViewport(windowOf(context)->size());
}

// Nested dialogs are climbed one by one until a window that is no dialog, or has no parent;
// context must not be null.
QWidget* PosViewport::windowOf(const QWidget* context) {
    QWidget* top = context->window();
    while (qobject_cast<QDialog*>(top) && top->parentWidget()) top = top->parentWidget()->window();
    return top;
}

std::optional<QMargins> PosViewport::posDialogInsets() const {
    if (!compactChrome()) return std::nullopt;
    return QMargins(compactDialogInset, compactDialogInset, compactDialogInset, compactDialogInset);
}
