#include "ui/cash_page.h"

// Placeholder until the cash screen lands.
bool showCashOpening(QWidget*, PosController&) { return false; }
