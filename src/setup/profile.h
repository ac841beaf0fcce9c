#pragma once

#include "pos/models.h"
#include "common/ordered_map.h"

#include <QFuture>
#include <QString>

#include <memory>
#include <optional>

class QSettings;

// What the operator entered on the first-run screen.
struct StoreProfile {
    QString name;
    OrderedSet<SaleMode> modes;
    QString state;
    QString city;
    QString terminal;
    QString operator_;  // "operator"
    std::optional<bool> tables;
    bool exampleFloor = true;

    // A copy with these modes; `tables` becomes whether the table mode is among them.
    StoreProfile withModes(OrderedSet<SaleMode> newModes) const;
};

// The profile as one JSON text in the per-user preferences, under the edition's storage key.
class LocalProfileStore {
  public:
    // Without settings, the per-user native preferences of the application are used; given settings
    // name the file and format that each operation opens afresh.
    explicit LocalProfileStore(QString storageId, std::shared_ptr<QSettings> settings = {});

    // Nothing when no usable profile is stored (absent, not JSON, not an object, blank name); a
    // value of the wrong type under another key raises FormatError. Preference failures raise
    // StorageError.
    QFuture<std::optional<StoreProfile>> load() const;
    // Completes once the preferences are written.
    QFuture<void> save(const StoreProfile& profile) const;
    QFuture<void> clear() const;

  private:
    std::unique_ptr<QSettings> openSettings() const;

    QString storageId_;
    std::shared_ptr<QSettings> settings_;
};
