#pragma once

#include "pos/models.h"
#include "pos/common/observable.h"

#include <QDate>
#include <QPointer>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <optional>

class ManagementController;
class PosController;
class QScrollArea;
class QToolButton;
class QVBoxLayout;

// The live details of a completed sale (second copy, fiscal documents, return); returns when the
// dialog closes.
void showSaleDetails(QWidget* context, SaleRecordPtr record, ManagementController& management);

// "Balcão", "Mesa", "Retirada", "Entrega", "Serviços".
QString saleChannelLabel(SaleMode mode);
// "Em edição", "Aguardando pagamento", "Concluída", "Cancelada".
QString saleStatusLabel(SaleStatus status);

// The history filter's five answers: period, shift, operator, channel, situation. returnedSales
// holds the numbers of the sales with at least one return.
bool historyMatches(const SaleRecord& record, const QStringList& filter, const QSet<qint64>& returnedSales,
                    QDate today);

// The register's sales, newest first, with filters; a row opens the sale's details.
class HistoryPage : public QWidget {
    Q_OBJECT
  public:
    // Rows are built in pages of this many as the list scrolls, so a long history opens at once.
    static constexpr int rowsPerPage = 100;

    HistoryPage(PosController& pos, ManagementController& management, QWidget* parent = nullptr);
    ~HistoryPage() override;

    const std::optional<QStringList>& filter() const { return filter_; }
    // Opens the filter form.
    void chooseFilter();
    void clearFilter();
    void refresh();

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildRow(const SaleRecordPtr& record, bool compact);
    void appendRows();
    void openDetails(const SaleRecordPtr& record);

    PosController& pos_;
    ManagementController& management_;
    Observable::Handle posListener_ = 0;
    Observable::Handle managementListener_ = 0;
    std::optional<QStringList> filter_;
    QToolButton* clear_;
    QToolButton* filterButton_;
    QWidget* gap_;
    QWidget* panel_;
    QVBoxLayout* panelLayout_;
    QPointer<QWidget> list_;
    QPointer<QScrollArea> scroll_;
    QVBoxLayout* rows_ = nullptr;
    // What the list was built from, for the pages still to come.
    QList<SaleRecordPtr> sales_;
    QSet<qint64> returnedSales_;
    qsizetype nextSale_ = 0;
    bool compact_ = false;
    int dialogs_ = 0;
    bool dirty_ = false;
};
