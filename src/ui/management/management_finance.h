#pragma once

#include "pos/management_records.h"
#include "pos/common/observable.h"
#include "ui/management/management_parts.h"

#include <QList>
#include <QPointer>
#include <QWidget>

class ManagementController;
class QVBoxLayout;

// Open amount of a title, and its state word: "Baixada por estorno", "Quitada", "Vencida" (due
// before today's local midnight) or empty.
qint64 titleOpenAmount(const FinanceTitle& title);
QString titleStateWord(const FinanceTitle& title, QDate today);

// The finance area of the back office: cash flow and the titles with their forms.
class FinanceArea : public QWidget {
    Q_OBJECT
  public:
    // Rows are built a page at a time as the list scrolls, so thousands of card receivables open at once.
    static constexpr int rowsPerPage = 100;
    enum class Filter { all, payable, receivable };

    explicit FinanceArea(ManagementController& management, QWidget* parent = nullptr);
    ~FinanceArea() override;

    Filter filter() const { return filter_; }
    void setFilter(Filter filter);
    void refresh();
    // Builds the next page of rows; false when every row is shown.
    bool appendRows();

    void addTitle();
    void settle(const FinanceTitlePtr& title);
    void reconcile();

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void addTitleForm();
    void settleForm(const FinanceTitlePtr& title);
    void reconcileFile();
    bool shown() const { return isVisible(); }

    ManagementController& management_;
    Observable::Handle listener_ = 0;
    OfficeRebuild rebuild_;
    Filter filter_ = Filter::all;
    QPointer<QWidget> column_;
    bool stale_ = false;
    QPointer<QWidget> rows_;
    QVBoxLayout* rowsLayout_ = nullptr;
    QList<FinanceTitlePtr> listed_;
    qsizetype next_ = 0;
};
