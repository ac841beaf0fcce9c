#pragma once

#include "pos/restaurant/restaurant_records.h"

#include <QList>
#include <QString>

#include <optional>
#include <vector>

class RestaurantController;

// Dining areas, table definitions and their current accounts, seating and cleaning
// (restaurant_floor.cpp). Edits answer the message to show, or nothing when done.
class RestaurantFloor {
  public:
    explicit RestaurantFloor(RestaurantController& controller) : c_(controller) {}

    // ---- queries --------------------------------------------------------------------------------
    QList<DiningArea> areas() const;
    QList<DiningArea> activeAreas() const;
    QList<DiningTable> tablesIn(qint64 area) const;
    QList<DiningTable> definitions() const;  // every table, in display order
    std::optional<DiningTable> definition(qint64 table) const;
    RestaurantAccountPtr tableAccount(qint64 table) const;  // null when none
    bool hasActiveService(qint64 table) const;
    bool requireCleaning() const;
    qint64 nextArea() const;
    qint64 nextTable() const;
    bool numberInUse(qint64 number, std::optional<qint64> except = std::nullopt) const;
    std::optional<QString> validateTableNumber(std::optional<qint64> number,
                                               std::optional<qint64> table = std::nullopt) const;
    std::optional<QString> validateAreaName(const QString& name,
                                            std::optional<qint64> area = std::nullopt) const;
    std::optional<QString> tableEditIssue(qint64 table) const;
    bool canSeat(const RestaurantAccountPtr& account,
                 std::optional<qint64> reservationId = std::nullopt) const;

    // ---- edits (manager only, apart from cleaning) ------------------------------------------------
    std::optional<qint64> saveArea(const QString& name, std::optional<qint64> area);
    std::optional<QString> saveTable(qint64 area, std::optional<qint64> table, const QString& name,
                                     std::optional<qint64> number, qint64 seats);
    // What saveTable would answer now, without saving.
    std::optional<QString> tableIssue(qint64 area, std::optional<qint64> table, std::optional<qint64> number,
                                      qint64 seats) const;
    std::optional<QString> setTableState(qint64 table, DiningTableState state);
    std::optional<QString> setAreaArchived(qint64 area, bool archived);
    void reorderTable(const DiningTable& table, int step);
    void reorderArea(qint64 area, int step);
    int createTableRange(qint64 area, qint64 first, qint64 last, qint64 seats, bool skipInUse);
    // Whether the range itself is one createTableRange takes (numbers in use aside).
    bool canCreateTableRange(qint64 area, qint64 first, qint64 last, qint64 seats) const;
    void setRequireCleaning(bool required);
    void finishCleaning(const RestaurantAccountPtr& account);
    // Neither notifies: they prepare the floor before anyone listens.
    void startEmptyFloor();
    void loadExampleFloor();

  private:
    friend class RestaurantController;
    template <class Map>
    static bool move(Map& map, const std::vector<qint64>& scope, qint64 id, int step);
    bool isActiveArea(qint64 area) const;

    RestaurantController& c_;
};
