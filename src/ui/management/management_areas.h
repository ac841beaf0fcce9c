#pragma once

#include "pos/management_records.h"
#include "pos/models.h"
#include "pos/common/moment.h"
#include "pos/common/observable.h"
#include "ui/common/csv.h"

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class ManagementController;
class QVBoxLayout;

// What the shell hands the back-office screen besides the engine; each hook may be empty.
struct ManagementPageOptions {
    std::function<QByteArray()> onExportBackup;                   // the backup file's text
    std::function<QFuture<void>(const QString&)> onImportBackup;  // fails when the backup is refused
    QString storageLabel;  // "Dados salvos neste dispositivo" / "Sessão de teste"
    std::function<void(QWidget* context)> onConfigureRestaurant;  // the restaurant settings
};

// The column of section panels of one back-office area, built again in place on every notice of
// the engine. Area state (filters, the period) lives in the subclass and survives the rebuilds.
class ManagementArea : public QWidget {
    Q_OBJECT
  public:
    ~ManagementArea() override;
    void refresh();

  protected:
    ManagementArea(ManagementController& management, QWidget* parent);
    // Fills a fresh content widget; the previous one is retired only once nothing runs from it.
    virtual void build(QWidget* content, QVBoxLayout* column) = 0;
    // Runs work that may open dialogs from a button of the content. Rebuilds meanwhile keep the
    // old content alive, since the button's handler is still on the stack.
    void nested(const std::function<void()>& work);
    // Also rebuild on those notices of the counter engine for which changed answers true: some
    // records (cash closings) reach only it, and most of its notices (sale edits) matter not.
    void followCounter(std::function<bool()> changed);

    ManagementController& management_;

  private:
    Observable::Handle listener_ = 0;
    std::optional<Observable::Handle> posListener_;
    QVBoxLayout* layout_;
    QPointer<QWidget> content_;
    QList<QPointer<QWidget>> retired_;
    int depth_ = 0;
};

// The back office's fiscal, reports and settings areas: each is the column of section panels of
// its area, rebuilt in place on every notification of the engine.
class FiscalArea : public ManagementArea {
    Q_OBJECT
  public:
    explicit FiscalArea(ManagementController& management, QWidget* parent = nullptr);
    std::optional<FiscalStatus> statusFilter() const { return filter_; }

  protected:
    void build(QWidget* content, QVBoxLayout* column) override;

  private:
    std::optional<FiscalStatus> filter_;
};

// The first and last calendar day, both included.
struct ReportPeriod {
    QDate first;
    QDate last;
};

// With no period every moment passes; otherwise its local calendar day lies within the period.
bool matchesPeriod(const std::optional<ReportPeriod>& period, const Moment& moment);

struct ReportFigures {
    qint64 sales = 0;      // "Vendas concluídas"
    qint64 discounts = 0;  // "Descontos"
    qint64 returns = 0;    // "Devoluções"
    qint64 margin = 0;     // "Margem estimada"
};
// Figures of the period's completed sales; returns count when their sale is among them.
ReportFigures reportFigures(const QList<SaleRecordPtr>& periodSales, const QList<SaleReturn>& returns);

// The operator is the one text cell of the sales export (csvCell, ui/common/csv.h).
// "vendas.csv": header line, one line per sale, CR LF between lines and none after the last.
QString salesCsv(const QList<SaleRecordPtr>& sales);

// The period dialog: two dates, the first not after the last, between January 1 ten years back
// and January 1 of next year. Answers nothing when the operator goes back.
std::optional<ReportPeriod> pickReportPeriod(QWidget* context, const std::optional<ReportPeriod>& current);

class ReportsArea : public ManagementArea {
    Q_OBJECT
  public:
    explicit ReportsArea(ManagementController& management, QWidget* parent = nullptr);
    const std::optional<ReportPeriod>& period() const { return period_; }
    // Saves the sales of the latest build as "vendas.csv".
    void exportCsv();

  protected:
    void build(QWidget* content, QVBoxLayout* column) override;

  private:
    void choosePeriod();

    std::optional<ReportPeriod> period_;
    QList<SaleRecordPtr> periodSales_;
    qsizetype closingsShown_ = 0;  // closings the latest build read, in or out of the period
};

class SettingsArea : public ManagementArea {
    Q_OBJECT
  public:
    SettingsArea(ManagementController& management, ManagementPageOptions options, QWidget* parent = nullptr);

  protected:
    void build(QWidget* content, QVBoxLayout* column) override;

  private:
    void editSettings();
    void testPrinter();
    void exportBackup();

    ManagementPageOptions options_;
};

// A backup file is refused unread above this size.
inline constexpr qint64 maxBackupBytes = qint64(512) * 1024 * 1024;

// Asks for a backup file, confirms, and hands its text to restore; words every outcome itself.
void choosePosBackup(QWidget* context, std::function<QFuture<void>(const QString&)> restore);
