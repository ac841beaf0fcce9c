#pragma once

#include "pos/models.h"
#include "pos/common/observable.h"
#include "ui/register/documents.h"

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

// The cash-opening dialog. True only after a session was opened and the workspace saved; false
// when the dialog was left or the save failed (the session then stays open in the engine).
bool showCashOpening(QWidget* context, PosController& pos);

// The error of an amount typed for a supply or withdrawal, or nothing when it is at least 1 centavo.
std::optional<QString> movementMoney(const QString& text);

// The printed closing of one session, on the roll.
PrintableDocument closingDocument(const CashClosing& closing);

// The "Caixa" area: the open session with its takings, supplies and withdrawals and the expected
// cash, the opening and closing of the till, and every past closing with its print.
class CashPage : public QWidget {
    Q_OBJECT
  public:
    // Side by side from this available width, stacked below it.
    static constexpr int sideBySideWidth = 760;

    CashPage(PosController& pos, ManagementController& management, QWidget* parent = nullptr);
    ~CashPage() override;

    // Reads the counter engine again; also runs on each of its notifications.
    void refresh();

  protected:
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
    QWidget* closingCard(const CashClosing& closing);

    PosController& pos_;
    ManagementController& management_;
    Observable::Handle listener_;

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
    QVBoxLayout* closingCards_;
    // Cards are kept while their closing is listed, so a print under way keeps its button.
    QList<std::pair<QString, QWidget*>> cards_;
};
