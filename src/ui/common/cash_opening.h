#pragma once

#include <QFuture>
#include <QString>

#include <optional>

class PosController;
class QWidget;

// The cash-opening dialog. True only after a session was opened and the workspace saved; false
// when the dialog was left or the save failed (the session then stays open in the engine).
bool showCashOpening(QWidget* context, PosController& pos);

// The error of an amount typed for a supply or withdrawal, or nothing when it is at least 1 centavo.
std::optional<QString> movementMoney(const QString& text);

// The answer of a save of the cash session; a save that fails with an error counts as not saved.
bool cashSaved(const QFuture<bool>& saving);
