/*
 * Turns a store profile into one JSON text and back, and keeps that text in QSettings under the
 * storage key. Saving goes through profileText and loading through readProfile, so a key added to
 * one must be added to the other. Each operation opens its own QSettings object, works on it and
 * then checks its status, which is where a preference failure becomes a StorageError.
 */
#include "setup/profile.h"

#include "common/json_util.h"
#include "common/logging.h"
#include "common/future_util.h"
#include "common/storage_error.h"

#include <QCoreApplication>
#include <QSettings>

StoreProfile StoreProfile::withModes(OrderedSet<SaleMode> newModes) const {
    StoreProfile copy = *this;
    // Must come before the move below, after which newModes no longer has dependable content.
    copy.tables = newModes.contains(SaleMode::table);
    copy.modes = std::move(newModes);
    return copy;
}

namespace {

std::string profileText(const StoreProfile& profile) {
    json::array modes;
    for (SaleMode mode : profile.modes) modes.emplace_back(enumJson(mode));
    json::object out;
    out["name"] = toJson(profile.name);
    out["modes"] = std::move(modes);
    out["state"] = toJson(profile.state);
    out["city"] = toJson(profile.city);
    out["terminal"] = toJson(profile.terminal);
    out["operator"] = toJson(profile.operator_);
    // An unset value is written as null, which keeps it distinct from false in the stored text.
    out["tables"] = profile.tables ? json::value(*profile.tables) : json::value(nullptr);
    out["exampleFloor"] = profile.exampleFloor;
    return serializeJson(out);
}

// Unusable entries give no profile; a known key holding the wrong type raises FormatError.
std::optional<StoreProfile> readProfile(const QString& text) {
    json::value value;
    // Only the parsing is guarded, so a FormatError raised by the field readers further down
    // reaches the caller.
    try {
        value = parseJson(text.toUtf8());
    } catch (const FormatError&) {
        qCWarning(lcSetup) << "the stored profile is not JSON:" << caughtError();
        return std::nullopt;
    }
    if (!value.is_object()) return std::nullopt;
    const json::object& object = value.get_object();
    const json::value* name = object.if_contains("name");
    if (!name || !name->is_string()) return std::nullopt;
    const QString nameText = fromJson(name->get_string());
    // Trimming serves the test alone: a name made of spaces gives no profile, while one with
    // spaces around it is returned with them.
    if (nameText.trimmed().isEmpty()) return std::nullopt;

    OrderedSet<SaleMode> modes;
    if (const json::value* stored = object.if_contains("modes"); stored && stored->is_array()) {
        const json::array& names = stored->get_array();
        // Walks the enum rather than the stored array, so unknown names and entries that are not
        // strings are passed over, and a name listed twice still gives one mode.
        for (SaleMode mode : enumValues<SaleMode>()) {
            const bool listed = std::any_of(names.begin(), names.end(), [&](const json::value& v) {
                return v.is_string() && std::string_view(v.get_string()) == enumName(mode);
            });
            if (listed) modes.insert(mode);
        }
    }
    // A loaded profile has at least one mode: a missing, empty or wholly unrecognised list falls
    // back to the counter.
    if (modes.empty()) modes.insert(SaleMode::counter);

    return StoreProfile{
        .name = nameText,
        .modes = std::move(modes),
        .state = optionalString(object, "state").value_or(QStringLiteral("CE")),
        .city = optionalString(object, "city").value_or(QStringLiteral("Fortaleza")),
        .terminal = optionalString(object, "terminal").value_or(QStringLiteral("Caixa 1")),
        .operator_ = optionalString(object, "operator").value_or(QStringLiteral("Operador de teste")),
        .tables = optionalBool(object, "tables"),
        .exampleFloor = optionalBool(object, "exampleFloor").value_or(true),
    };
}

// QSettings reports trouble through its status and does not throw, so this has to run after the
// access it judges. `what` is the Portuguese verb for the message: "ler" gives "Não foi possível
// ler o perfil da loja nas preferências."
void checkSettings(const QSettings& settings, const char* what) {
    if (settings.status() != QSettings::NoError)
        throw StorageError(StorageError::Kind::unavailable,
                           QStringLiteral("Não foi possível %1 o perfil da loja nas preferências.")
                               .arg(QString::fromUtf8(what)));
}

}  // namespace

LocalProfileStore::LocalProfileStore(QString storageId, std::shared_ptr<QSettings> settings)
    : storageId_(std::move(storageId)), settings_(std::move(settings)) {}

// QSettings keeps the first error it met for the rest of its life, so an object that failed once
// would report every later operation as failed too. Each operation gets its own.
std::unique_ptr<QSettings> LocalProfileStore::openSettings() const {
    if (!settings_) {
        // Without an organization name QSettings neither reads nor writes anything.
        const QString organization = QCoreApplication::organizationName();
        return std::make_unique<QSettings>(organization.isEmpty() ? QStringLiteral("Quamira") : organization,
                                           QCoreApplication::applicationName());
    }
    return std::make_unique<QSettings>(settings_->fileName(), settings_->format());
}

QFuture<std::optional<StoreProfile>> LocalProfileStore::load() const {
    return futureOf([this]() -> std::optional<StoreProfile> {
        const auto settings = openSettings();
        const QVariant stored = settings->value(storageId_);
        // Checked before the value is looked at, so that preferences which cannot be read raise an
        // error and do not pass for a missing profile.
        checkSettings(*settings, "ler");
        if (!stored.isValid() || stored.isNull()) return std::nullopt;
        return readProfile(stored.toString());
    });
}

QFuture<void> LocalProfileStore::save(const StoreProfile& profile) const {
    return futureOf([&] {
        const auto settings = openSettings();
        settings->setValue(storageId_, QString::fromStdString(profileText(profile)));
        // setValue may change only memory. sync forces the write, so the status checked next
        // covers it and a failed write is not answered as saved.
        settings->sync();
        checkSettings(*settings, "gravar");
    });
}

QFuture<void> LocalProfileStore::clear() const {
    return futureOf([this] {
        const auto settings = openSettings();
        settings->remove(storageId_);
        // Same order as in save: the removal is written out before its status is read.
        settings->sync();
        checkSettings(*settings, "apagar");
    });
}
