#include "ui/common/csv.h"

#include <QStringView>

namespace {

// Spreadsheets treat U+FEFF at the start like a blank, as the other white space.
bool isBlank(QChar c) {
    return c.isSpace() || c == QChar(0xFEFF);
}

}  // namespace

QString csvCell(const std::optional<QString>& text) {
    QString cell = text.value_or(QString());
    qsizetype start = 0;
    while (start < cell.size() && isBlank(cell[start])) ++start;
    if (start < cell.size() && QStringView(u"=+-@").contains(cell[start])) cell.prepend(QLatin1Char('\''));
    cell.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + cell + QLatin1Char('"');
}
