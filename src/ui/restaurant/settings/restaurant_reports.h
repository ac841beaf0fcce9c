#pragma once

#include "pos/reports.h"
#include "ui/common/screen_area.h"
#include "ui/restaurant/settings/select_account.h"

#include <QDate>
#include <QWidget>

#include <optional>
#include <utility>

struct RestaurantReportData;
class QProgressBar;
// The reports of a period. The history is worked through on a worker; the panel keeps showing what
// it had until the result comes back, with a progress bar when that takes a while.
class RestaurantReports : public ScreenArea {
    Q_OBJECT
  public:
    RestaurantReports(RestaurantController& controller, SelectAccount select, QWidget* parent = nullptr);

  protected:
    void refresh() override;

  private:
    void showReport(const RestaurantReportData& data);
    void working(int delta);
    void choosePeriod();
    void reconcile(const MarketplaceSettlement& settlement);
    void exportVisits();
    void showInventory();

    RestaurantController& controller_;
    SelectAccount select_;
    std::optional<ReportPeriod> period_;
    QWidget* body_ = nullptr;
    QProgressBar* progress_ = nullptr;
    int jobs_ = 0;
    bool computing_ = false;
    bool again_ = false;
    // The counter's returns as the latest report read them.
    quint64 posRestoresRead_ = 0;
    qsizetype returnsRead_ = -1;
};
// The two days of a period, from 1 January ten years back to 31 December next year; nothing when
// dismissed.
std::optional<ReportPeriod> showPeriodPicker(QWidget* context, const std::optional<ReportPeriod>& current);
// One decimal with a point, an exact half rounded up: numerator / denominator (denominator > 0).
QString oneDecimal(qint64 numerator, qint64 denominator);
// The period's visits as the spreadsheet file, lines joined with CR LF (every visit without a period).
QString visitsCsv(RestaurantController& controller, const std::optional<ReportPeriod>& period);
