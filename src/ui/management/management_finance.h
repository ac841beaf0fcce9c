#pragma once

#include "pos/management_records.h"
#include "common/observable.h"
#include "ui/common/screen_area.h"
#include "ui/common/management_parts.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <vector>

class ManagementController;
class QVBoxLayout;

// Open amount of a title, and its state word: "Baixada por estorno", "Quitada", "Vencida" (due
// before today's local midnight) or empty.
qint64 titleOpenAmount(const FinanceTitle& title);
QString titleStateWord(const FinanceTitle& title, QDate today);

class RowListModel;
class RowListView;
class QLabel;
class QPushButton;

// The finance area of the back office: cash flow and the titles with their forms. The titles are
// read from the engine as their rows are drawn.
class FinanceArea : public ScreenArea {
    Q_OBJECT
  public:
    enum class Filter { all, payable, receivable };

    explicit FinanceArea(ManagementController& management, QWidget* parent = nullptr);

    Filter filter() const { return filter_; }
    void setFilter(Filter filter);
    RowListView* list() const { return list_; }

    void addTitle();
    void settle(const FinanceTitlePtr& title);
    void reconcile();

  protected:
    void refresh() override;

  private:
    FinanceTitlePtr titleAt(int row) const;
    void addTitleForm();
    void settleForm(const FinanceTitlePtr& title);
    void reconcileFile();
    bool shown() const { return isVisible(); }

    ManagementController& management_;
    Filter filter_ = Filter::all;
    QVBoxLayout* flowLayout_;
    QPointer<QWidget> figures_;
    QList<std::pair<Filter, QPushButton*>> chips_;
    QLabel* empty_;
    // Under a filter: the passing titles' places in the engine's list, oldest first.
    std::vector<qsizetype> matches_;
    qsizetype listed_ = 0;  // titles in the engine at the latest refresh
    qint64 realizedShown_ = 0;
    RowListModel* model_;
    RowListView* list_;
};
