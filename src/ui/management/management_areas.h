#pragma once

#include "pos/management_records.h"
#include "pos/models.h"
#include "pos/reports.h"
#include "common/moment.h"
#include "common/observable.h"
#include "ui/common/csv.h"
#include "ui/common/screen_area.h"

#include <QByteArray>
#include <QDate>
#include <QFuture>
#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <atomic>
#include <memory>
#include <optional>
#include <vector>

class ManagementController;
class QVBoxLayout;

// What the shell hands the back-office screen besides the engine; each hook may be empty.
struct ManagementPageOptions {
    std::function<QByteArray()> onExportBackup;                   // the backup file's text
    std::function<QFuture<void>(const QString&)> onImportBackup;  // fails when the backup is refused
    QString storageLabel;  // "Dados salvos neste dispositivo" / "Sessão de teste"
    std::function<void(QWidget* context)> onConfigureRestaurant;  // the restaurant settings
};

// A back-office area: a column of section panels over the engine, brought up to date in place on
// its notices (queued, and only while shown). Area state (filters, the period) lives in the
// subclass.
class ManagementArea : public ScreenArea {
    Q_OBJECT
  protected:
    ManagementArea(ManagementController& management, QWidget* parent);
    // A fresh content widget and its column; the previous one is retired. Show the content once
    // it is filled: children added to a shown widget would show only in a later turn.
    QVBoxLayout* freshColumn();
    QWidget* content() const { return content_; }

    ManagementController& management_;

  private:
    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
};

class RowListModel;
class RowListView;
class QLabel;
class QPushButton;

// The fiscal documents, filtered by status; the rows are read from the engine as they are drawn.
class FiscalArea : public ManagementArea {
    Q_OBJECT
  public:
    explicit FiscalArea(ManagementController& management, QWidget* parent = nullptr);
    std::optional<FiscalStatus> statusFilter() const { return filter_; }
    void setStatusFilter(std::optional<FiscalStatus> filter);
    RowListView* list() const { return list_; }

  protected:
    void refresh() override;

  private:
    FiscalDocumentPtr documentAt(int row) const;
    void open(int row);

    std::optional<FiscalStatus> filter_;
    // Under a filter: the matching documents' places in the engine's list, oldest first.
    std::vector<qsizetype> matches_;
    qsizetype listed_ = 0;  // documents in the engine at the latest refresh
    QLabel* issuer_;
    QList<std::pair<std::optional<FiscalStatus>, QPushButton*>> chips_;
    QLabel* empty_;
    RowListModel* model_;
    RowListView* list_;
};

// The operator is the one text cell of the sales export (csvCell, ui/common/csv.h).
// "vendas.csv": header line, one line per sale, CR LF between lines and none after the last.
QString salesCsv(const QList<SaleRecordPtr>& sales);

// The period dialog: two dates, the first not after the last, between January 1 ten years back
// and January 1 of next year. Answers nothing when the operator goes back.
std::optional<ReportPeriod> pickReportPeriod(QWidget* context, const std::optional<ReportPeriod>& current);

class QProgressBar;
class QTimer;

// The period's figures, closings and activity. The figures and the export read the whole history,
// so they run on a worker over the counter engine's immutable records; the screen shows a busy bar
// when that takes longer than a moment, and takes the result in a continuation.
class ReportsArea : public ManagementArea {
    Q_OBJECT
  public:
    explicit ReportsArea(ManagementController& management, QWidget* parent = nullptr);
    ~ReportsArea() override;
    const std::optional<ReportPeriod>& period() const { return period_; }
    // Saves the sales of the latest figures as "vendas.csv" (after the figures being computed).
    void exportCsv();
    // Figures or an export are being computed.
    bool computing() const { return computing_ || exporting_; }

  protected:
    void refresh() override;

  private:
    void computeFigures();
    void showFigures(const ReportFigures& figures);
    void startExport();
    void updateProgress();
    void choosePeriod();
    void setPeriod(std::optional<ReportPeriod> period);

    std::optional<ReportPeriod> period_;
    QList<SaleRecordPtr> periodSales_;  // of the latest figures, for the export
    qsizetype closingsShown_ = 0;       // closings the latest refresh read, in or out of the period
    // What the figures were computed from: a refresh that changes none of it keeps them.
    struct Source {
        quint64 restores = 0;
        qsizetype sales = -1;
        qsizetype returns = -1;
        std::optional<ReportPeriod> period;
        bool operator==(const Source& other) const;
    } source_;
    quint64 generation_ = 0;
    bool computing_ = false;
    bool exporting_ = false;
    bool exportWanted_ = false;
    std::shared_ptr<std::atomic_bool> cancel_;

    QPushButton* pick_;
    QPushButton* clear_;
    QVBoxLayout* figuresLayout_;
    QPointer<QWidget> figures_;
    QProgressBar* progress_;
    QTimer* progressDelay_;
    QList<CashClosing> closings_;  // the period's closings, newest first
    RowListModel* closingsModel_;
    std::vector<qsizetype> activity_;  // the shown audit entries' places, oldest-first list
    RowListModel* activityModel_;
    RowListView* closingsList_;
    RowListView* activityList_;
};

class SettingsArea : public ManagementArea {
    Q_OBJECT
  public:
    SettingsArea(ManagementController& management, ManagementPageOptions options, QWidget* parent = nullptr);

  protected:
    void refresh() override;

  private:
    void build(QWidget* content, QVBoxLayout* column);
    void editSettings();
    void testPrinter();
    void exportBackup();

    ManagementPageOptions options_;
};

// A backup file is refused unread above this size.
inline constexpr qint64 maxBackupBytes = qint64(512) * 1024 * 1024;

// Asks for a backup file, confirms, and hands its text to restore; words every outcome itself.
void choosePosBackup(QWidget* context, const std::function<QFuture<void>(const QString&)>& restore);
