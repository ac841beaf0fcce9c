#pragma once

class PosController;
class QWidget;

// The cash-opening dialog. True only after a session was opened and the workspace saved; false
// when the dialog was left or the save failed (the session then stays open in the engine).
bool showCashOpening(QWidget* context, PosController& pos);
