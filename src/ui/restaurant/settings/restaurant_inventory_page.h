#pragma once

#include "pos/restaurant/restaurant.h"
#include "ui/common/screen_area.h"

#include <QStringList>
#include <QWidget>

// The full page of stock counts, laid over context's window until its back button.
class RestaurantInventoryPage : public ScreenArea {
    Q_OBJECT
  public:
    explicit RestaurantInventoryPage(RestaurantController& controller, QWidget* parent = nullptr);
    static RestaurantInventoryPage* push(QWidget* context, RestaurantController& controller);
    // Count places in the order the count form asks for them.
    static QStringList places(const RestaurantController& controller);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void refresh() override;

  private:
    void count();
    void review(const RestaurantInventoryCountPtr& count, const Product& product);

    RestaurantController& controller_;
    QWidget* list_ = nullptr;
    quint64 catalogueRead_ = 0;  // the back office's catalogue revision the counts were shown with
};
