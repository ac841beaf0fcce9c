#pragma once

#include "ui/restaurant/settings/select_account.h"

#include "ui/restaurant/built_page.h"

#include <QWidget>

#include <memory>
#include <optional>

class RestaurantReceptionPage : public BuiltPage {
    Q_OBJECT
  public:
    RestaurantReceptionPage(RestaurantController& controller, SelectAccount select,
                            QWidget* parent = nullptr);
    ~RestaurantReceptionPage() override;

  private:
    struct State;
    std::unique_ptr<State> state_;
};
// The date and time of the party form, "AAAA-MM-DD HH:MM" as the local clock shows it; nothing when
// the text would not read back the same (seconds, other separators, impossible or skipped times).
std::optional<Moment> parsePartyTime(const QString& text);
void reviewIncomingOrder(QWidget* context, RestaurantController& controller,
                         const IncomingRestaurantOrderPtr& order, const SelectAccount& select);
void simulateIncomingOrder(QWidget* context, RestaurantController& controller);
