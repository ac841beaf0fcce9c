/*
 * Builds the back-office screen as a row of area chips above one scroll area, and swaps the widget
 * inside that scroll area when a chip is clicked. A click goes to selectArea, which takes the
 * current area out and puts in the one kept in areas_, or has createArea build it on first use.
 * The position of a chip, the order of officeAreas and the index into areas_ must all follow the
 * enum. The free functions ahead of the class check typed dates and amounts and supply the area
 * labels.
 */
#include "ui/management/management_page.h"

#include "pos/management.h"
#include "ui/common/cash_opening.h"
#include "ui/common/page_heading.h"
#include "ui/common/format.h"
#include "ui/management/management_finance.h"
#include "ui/management/management_inventory.h"
#include "ui/common/management_parts.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

std::optional<Moment> parseDate(const QString& text) {
    // Only the exact ten-character form: QDate never rolls 30 February over into March.
    static const QRegularExpression shape(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{4})-([0-9]{2})-([0-9]{2})")));
    const QRegularExpressionMatch match = shape.match(text);
    if (!match.hasMatch()) return std::nullopt;
    const QDate date(match.captured(1).toInt(), match.captured(2).toInt(), match.captured(3).toInt());
    // The shape alone lets 2025-13-01 through; this calendar check is what turns it away.
    if (!date.isValid()) return std::nullopt;
    return Moment(date, QTime(0, 0));
}

std::optional<QString> positiveMoney(const QString& text) {
    // One rule for every amount that must be above zero, the cash movements' included.
    return movementMoney(text);
}

// Accepts whatever parseMoney can read. Only the message is answered, so a caller that needs the
// amount parses the text again.
std::optional<QString> validMoney(const QString& text) {
    if (!parseMoney(text)) return QStringLiteral("Informe um valor válido.");
    return std::nullopt;
}

QString officeAreaLabel(OfficeArea area) {
    switch (area) {
        case OfficeArea::finance:
            return QStringLiteral("Financeiro");
        case OfficeArea::stock:
            return QStringLiteral("Estoque");
        case OfficeArea::fiscal:
            return QStringLiteral("Fiscal");
        case OfficeArea::reports:
            return QStringLiteral("Relatórios");
        case OfficeArea::settings:
            return QStringLiteral("Configurações");
    }
    // Reached only by a value outside the enumerators. With no default in the switch, a compiler
    // can warn about an area added without a label.
    return {};
}

namespace {

QString areaKey(OfficeArea area) {
    // Indexed by the enum's numeric value, so stock, value 1, gives "office-area-stock". A new
    // area needs its key at the same position here.
    static const char* const keys[] = {"finance", "stock", "fiscal", "reports", "settings"};
    return QStringLiteral("office-area-") + QLatin1String(keys[static_cast<int>(area)]);
}

}  // namespace

ManagementPage::ManagementPage(ManagementController& management, ManagementPageOptions options,
                               QWidget* parent)
    : QWidget(parent), management_(management), options_(std::move(options)) {
    setObjectName(QStringLiteral("management-page"));
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(12);
    layout->addWidget(new PageHeading(QStringLiteral("Gestão"), nullptr, this));

    // The same chips go into two lists, because a list of QPushButton pointers does not convert to
    // the list of QWidget pointers passed to officeButtonRow.
    QList<QWidget*> chips;
    for (OfficeArea area : officeAreas) {
        QPushButton* chip = officeChip(officeAreaLabel(area), area == area_);
        chip->setObjectName(areaKey(area));
        connect(chip, &QPushButton::clicked, this, [this, area] { selectArea(area); });
        chips_.append(chip);
        chips.append(chip);
    }
    // On a phone the five chips are wider than the screen; the row then scrolls sideways.
    QWidget* chipRow = officeButtonRow(chips);
    auto* chipScroll = new QScrollArea(this);
    chipScroll->setObjectName(QStringLiteral("office-areas"));
    chipScroll->setFrameShape(QFrame::NoFrame);
    chipScroll->setWidgetResizable(true);
    chipScroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    chipScroll->setWidget(chipRow);
    // Room for the sideways scroll bar is reserved up front; otherwise it would cover the lower
    // part of the chips when it appears.
    chipScroll->setFixedHeight(chipRow->sizeHint().height() +
                               chipScroll->horizontalScrollBar()->sizeHint().height());
    layout->addWidget(chipScroll);

    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("office-list"));
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    layout->addWidget(scroll_, 1);
    scroll_->setWidget(createArea(area_));
}

QWidget* ManagementPage::areaWidget() const {
    return scroll_->widget();
}

void ManagementPage::selectArea(OfficeArea area) {
    // Runs before the early return on purpose: clicking a checkable button toggles it, so a click
    // on the selected chip would otherwise leave it unchecked.
    for (qsizetype i = 0; i < chips_.size(); ++i) chips_[i]->setChecked(officeAreas[i] == area);
    if (area == area_) return;
    area_ = area;
    // Areas keep their selections while the screen lives, so the one left is only taken out.
    QWidget* previous = scroll_->takeWidget();
    // takeWidget hands ownership to the caller, whereas setWidget would delete the widget being
    // replaced. Making the page its parent keeps the area alive and still destroys it with the
    // page.
    if (previous) {
        previous->setParent(this);
        previous->hide();
    }
    // An area left earlier was hidden explicitly, so it needs the show() below to appear again.
    QWidget* next = areas_[static_cast<int>(area)] ? areas_[static_cast<int>(area)].data() : createArea(area);
    scroll_->setWidget(next);
    next->show();
    scroll_->verticalScrollBar()->setValue(0);
}

QWidget* ManagementPage::createArea(OfficeArea area) {
    QWidget* widget = nullptr;
    switch (area) {
        case OfficeArea::finance:
            widget = new FinanceArea(management_);
            break;
        case OfficeArea::stock:
            widget = new InventoryArea(management_);
            break;
        case OfficeArea::fiscal:
            widget = new FiscalArea(management_);
            break;
        case OfficeArea::reports:
            widget = new ReportsArea(management_);
            break;
        case OfficeArea::settings:
            widget = new SettingsArea(management_, options_);
            break;
    }
    // Recorded for later visits. The entry is a QPointer, so it turns null if the widget is
    // destroyed, and selectArea then builds a new one.
    areas_[static_cast<int>(area)] = widget;
    return widget;
}
