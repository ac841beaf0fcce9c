#pragma once

#include "pos/models.h"
#include "ui/common/screen_area.h"
#include "ui/common/documents.h"

#include <QAbstractListModel>
#include <QListView>

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>
#include <utility>

class ManagementController;
class PosController;
class QBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;
class ClosingsModel;
class ClosingsView;

// The printed closing of one session, on the roll.
PrintableDocument closingDocument(const CashClosing& closing);

// The past closings, newest first, read from the engine in place.
class ClosingsModel : public QAbstractListModel {
    Q_OBJECT
  public:
    explicit ClosingsModel(PosController& pos, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    const CashClosing* closing(int row) const;
    // A restore lists again; new closings add rows at the top.
    void sync();

  private:
    PosController& pos_;
    qsizetype counted_ = 0;
    quint64 restores_ = 0;
};

// The closing cards: as tall as all its rows inside the page's scroll area, which paints only the
// cards on screen. A tap on a card's print button emits printRequested.
class ClosingsView : public QListView {
    Q_OBJECT
  public:
    explicit ClosingsView(QWidget* parent = nullptr);
    // Where a row's "Imprimir fechamento" button is drawn, on the viewport.
    QRect printRect(const QModelIndex& index) const;
    void fitHeight();

  signals:
    void printRequested(int row);

  protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
};

// The "Caixa" area: the open session with its takings, supplies and withdrawals and the expected
// cash, the opening and closing of the till, and every past closing with its print.
class CashPage : public ScreenArea {
    Q_OBJECT
  public:
    // Side by side from this available width, stacked below it.
    static constexpr int sideBySideWidth = 760;

    CashPage(PosController& pos, ManagementController& management, QWidget* parent = nullptr);
    ~CashPage() override;

    // Roles of the closings list, newest first, beside Qt::DisplayRole ("Sessão #0001").
    enum ClosingRole {
        closingKeyRole = Qt::UserRole + 1,  // "closing-card-" + the session's number
        closingTimeRole,
        closingDifferenceRole,  // the pill's label
        closingToneRole,        // int of StatusTone
        closingExpectedRole,    // centavos
        closingCountedRole,     // centavos
        closingReasonRole,      // empty without a reason
    };
    // The list of past closings; one card per row, painted only while on screen.
    ClosingsView* closingsList() const { return closingsList_; }

  protected:
    // Reads the counter engine again, at each of its notices while shown.
    void refresh() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QWidget* buildClosedPanel();
    QWidget* buildOverview();
    QWidget* buildMovements();
    QWidget* buildClosings();
    void refreshSummary();
    void refreshMovements();
    void refreshClosings();
    void arrange();
    void openCash();
    void closeCash();
    void moveCash(bool supply);
    void printClosing(int row);

    PosController& pos_;
    ManagementController& management_;

    QVBoxLayout* layout_;
    QWidget* closedPanel_;
    QWidget* overview_;
    QBoxLayout* overviewLayout_;
    QWidget* summaryPanel_;
    QVBoxLayout* summaryRows_;
    QWidget* reviewPanel_;
    QLabel* expected_;
    QLabel* draftNote_;
    QPushButton* closeButton_;
    QWidget* movementsArea_;
    QVBoxLayout* movementRows_;
    QWidget* closingsArea_;
    ClosingsModel* closingsModel_;
    ClosingsView* closingsList_;
};
