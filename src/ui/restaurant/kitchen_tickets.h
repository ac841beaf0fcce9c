#pragma once

// What the kitchen board reads of the engine, and the card that holds one ticket.

#include "pos/restaurant/restaurant.h"

#include <QHash>
#include <QList>
#include <QWidget>

#include <functional>
#include <optional>
#include <utility>

namespace kitchen_board {

using Ticket = RestaurantController::KitchenTicket;

bool finishedStep(KitchenStatus status);
// Every station served or canceled: no kitchen step moves the order again.
bool outOfKitchen(const KitchenOrder& order);

// The engine's tickets as the board reads them. Archived visits are only ever appended (a restore
// replaces them all) and a kitchen step is the one change to their orders, until every station is
// served or canceled; the step puts a copy of the visit at its place. So each archived visit is
// walked once, only those still in the kitchen are read again (from their place), and a refresh
// costs the visits in service and in the kitchen, not the whole history.
class KitchenTickets {
  public:
    // Reads what was archived since the last call and moves the orders that left the kitchen.
    void sync(const RestaurantController& controller);
    // The tickets in ticket order, one per call: those of the visits in service and of the archived
    // ones still in the kitchen, and with finished also the archived ones out of it.
    std::function<std::optional<Ticket>()> cursor(const RestaurantController& controller,
                                                  bool finished) const;
    // The order of that ticket as it stands now, found without walking the history; null if gone.
    KitchenOrderPtr find(const RestaurantController& controller, qint64 sequence);

  private:
    struct Held {
        RestaurantAccountPtr account;
        qsizetype index;  // the order's place in its account, where a kitchen step puts its new record
        qint64 sequence;
        qsizetype place = -1;  // an archived account's place in the history
        KitchenOrderPtr order() const { return account->orders.value(index); }
    };

    static void addOrders(const RestaurantAccountPtr& account, QList<Held>& into, qsizetype place = -1);
    static QList<Held> sorted(QList<Held> list);
    // The rows still in the kitchen and those out of it; the list itself when none left.
    static std::pair<QList<Held>, QList<Held>> split(const QList<Held>& list);
    static QList<Held> merged(const QList<Held>& a, const QList<Held>& b);

    QList<Held> kitchen_;  // archived, some station still at work; ticket order
    QList<Held> done_;     // archived and out of the kitchen; ticket order
    qsizetype walked_ = 0;
    RestaurantAccountPtr first_;
};

// One ticket's card. Its content never changes (a changed ticket gets a new card), so the heights it
// answers for a width are kept: the grid asks every card again whenever one cell changes.
class TicketCard : public QWidget {
  public:
    explicit TicketCard(QWidget* content);
    QSize sizeHint() const override { return content_->sizeHint(); }
    QSize minimumSizeHint() const override { return content_->minimumSizeHint(); }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

  protected:
    void resizeEvent(QResizeEvent*) override { content_->setGeometry(rect()); }
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    QWidget* content_;
    mutable QHash<int, int> heights_;
};

}  // namespace kitchen_board
