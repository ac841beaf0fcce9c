#pragma once

#include <QString>

#include <optional>

// A text cell of the spreadsheet exports: nothing becomes the empty text; text a spreadsheet would
// run as a formula (after any blank, "=", "+", "-" or "@") gets an apostrophe in front; inner
// double quotes are doubled and the cell is enclosed in double quotes, so a blank cell is "".
QString csvCell(const std::optional<QString>& text);
