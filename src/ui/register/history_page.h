#pragma once

#include "common/moment.h"
#include "pos/models.h"
#include "ui/common/screen_area.h"

#include <QDate>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

class QTimer;

#include <optional>
#include <utility>

class ManagementController;
class QAbstractItemModel;
class PosController;
class QToolButton;
class QVBoxLayout;

// The live details of a completed sale (second copy, fiscal documents, return); returns when the
// dialog closes.
void showSaleDetails(QWidget* context, SaleRecordPtr record, ManagementController& management);

// The history filter's five answers: period, shift, operator, channel, situation. returnedSales
// holds the numbers of the sales with at least one return.
bool historyMatches(const SaleRecord& record, const QStringList& filter, const QSet<qint64>& returnedSales,
                    QDate today);

// The five answers read once, so that matching a sale compares numbers rather than texts.
class HistoryFilter {
  public:
    HistoryFilter(const QStringList& answers, QDate today);
    bool matches(const SaleRecord& record, const QSet<qint64>& returnedSales) const;
    bool needsReturns() const { return withReturns_; }
    // True when only the sales of one shift can pass: those of shift(), or none without one.
    bool keepsOneShift() const { return !all_ && !anyShift_; }
    std::optional<qint64> shift() const { return shift_; }

  private:
    bool all_ = false;  // fewer than five answers: everything passes
    std::optional<Moment> since_;
    bool anyShift_ = true;
    std::optional<qint64> shift_;  // none with a shift text no session prints as
    std::optional<QString> operator_;
    std::optional<SaleMode> channel_;
    bool anyChannel_ = true;
    bool anyStatus_ = true;
    std::optional<SaleStatus> status_;
    bool withReturns_ = false;
};

class HistoryModel;
namespace list_rows {
class TapListView;
}

// The register's sales, newest first, with filters; a row opens the sale's details. The list is an
// item model over the counter engine's sales, read in place: a new sale inserts one row, and only
// the rows on screen are painted.
class HistoryPage : public ScreenArea {
    Q_OBJECT
  public:
    // Roles of the list's rows beside Qt::DisplayRole (the title) and Qt::AccessibleTextRole.
    enum Role {
        keyRole = Qt::UserRole + 1,  // "history-" + the sale's number
        subtitleRole,
        totalRole,   // the total as shown
        statusRole,  // the status pill's label
    };

    HistoryPage(PosController& pos, ManagementController& management, QWidget* parent = nullptr);
    ~HistoryPage() override;

    const std::optional<QStringList>& filter() const { return filter_; }
    // Opens the filter form.
    void chooseFilter();
    void clearFilter();
    // The rows; null while nothing is listed.
    QAbstractItemModel* rows() const;
    list_rows::TapListView* listView() const { return list_; }

  protected:
    void refresh() override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    void openDetails(const SaleRecordPtr& record);
    // The shifts and operators the filter form offers, each first met walking newest first.
    std::pair<QStringList, QStringList> filterChoices();
    // Walks at most `most` sales not yet walked into the choices and the shifts' index; true when
    // every sale has been.
    bool walkSales(qsizetype most);

    PosController& pos_;
    ManagementController& management_;
    std::optional<QStringList> filter_;
    QToolButton* clear_;
    QToolButton* filterButton_;
    QWidget* gap_;
    list_rows::TapListView* list_;
    HistoryModel* model_;
    QWidget* empty_;
    bool compact_ = false;
    // Records are immutable and only appended, so the choices are kept and only new sales walked:
    // for each shift and operator, the place of its newest sale.
    QHash<qint64, qsizetype> newestOfShift_;
    QHash<QString, qsizetype> newestOfOperator_;
    QHash<qint64, QList<qsizetype>> positionsOfShift_;  // in recording order
    qsizetype choicesWalked_ = 0;
    quint64 choicesRestores_ = 0;
    QTimer* walker_;
};
