#pragma once

#include "common/ordered_map.h"
#include "pos/models.h"
#include "pos/restaurant/restaurant_records.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class RestaurantController;

// Menu, sections, stations and routing, printers, staff and the profile on duty, authorisation,
// channel rules, delivery areas, service options and the start of a visit (restaurant_config.cpp).
class RestaurantConfiguration {
  public:
    explicit RestaurantConfiguration(RestaurantController& controller) : c_(controller) {}

    // ---- queries --------------------------------------------------------------------------------
    QList<RestaurantStaff> staff() const;
    QList<PrepStation> stations() const;  // station 1 first
    std::optional<PrepStation> station(qint64 id) const;
    QList<DeliveryArea> deliveryAreas() const;
    std::optional<RestaurantStaff> staffOnDuty() const;
    // Nobody on duty, or a manager on duty.
    bool canManage() const;
    ChannelRule ruleFor(SaleMode mode) const;
    // Whether the channel takes new orders at the engine's current time.
    bool channelAccepts(SaleMode mode) const;
    qint64 destination(const MenuItem& item) const;
    QStringList menuSections() const;
    std::optional<QString> modifierIssue(const MenuItem& item, const QList<MenuAddon>& chosen) const;
    std::optional<QString> draftIssue(const RestaurantAccount& account) const;
    std::optional<DeliveryArea> findDeliveryArea(const QString& coverage) const;
    QString printerFor(const QString& document) const;
    qint64 fallbackStation() const;
    bool approvalOption() const;
    bool receptionOption() const;
    bool externalOption() const;
    bool tabsOption() const;
    QStringList customSections() const;

    // ---- changes --------------------------------------------------------------------------------
    bool saveMenuItem(const MenuItem& item, bool existing);
    bool saveSection(const QString& name);
    // Whether the save of the same name would take these now; they change nothing.
    bool canSaveSection(const QString& name) const;
    bool canSaveStation(const QString& name, qint64 width, const OrderedSet<QString>& categories,
                        std::optional<qint64> id) const;
    bool canSaveStaff(const QString& name, RestaurantRole role, std::optional<qint64> id) const;
    bool canSaveDeliveryArea(const DeliveryArea& area, const std::optional<QString>& previousName) const;
    bool canSetChannel(SaleMode mode, const ChannelRule& rule) const;
    bool saveStation(const QString& name, PrepOutput output, const QString& printer, qint64 width,
                     const OrderedSet<QString>& categories, std::optional<qint64> id);
    bool setFallbackStation(qint64 id);
    void setPrinterFor(const QString& document, const QString& printer);
    bool saveStaff(const QString& name, RestaurantRole role, const QString& zone, const QString& shift,
                   std::optional<qint64> id);
    void selectStaff(qint64 id);
    bool changeServer(const RestaurantAccountPtr& account, qint64 staffId);
    // Records the action in the back office's audit when it may proceed; never notifies the controller.
    bool authorize(const QString& action, const QString& detail, std::optional<qint64> approver);
    bool setChannel(SaleMode mode, const ChannelRule& rule);
    bool saveDeliveryArea(const DeliveryArea& area, const std::optional<QString>& previousName);
    void setRestaurantOptions(bool approval, bool external, bool reception, bool tabs);

  private:
    friend class RestaurantController;
    friend class RestaurantReception;
    friend class RestaurantBilling;
    // Stamps the start of service; the caller notifies.
    void startVisit(RestaurantAccount& account);
    void putOnDuty(const RestaurantStaff& profile);
    std::optional<RestaurantStaff> managerProfile(std::optional<qint64> id) const;

    RestaurantController& c_;
};
