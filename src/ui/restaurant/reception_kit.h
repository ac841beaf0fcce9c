#pragma once

// Pieces shared by the reception and numbered tabs pages.

#include "pos/restaurant/restaurant.h"
#include "ui/management/management_parts.h"
#include "ui/restaurant/paged_rows.h"

#include <QScrollArea>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QPushButton;

namespace reception_kit {

std::optional<qint64> wholeNumber(const QString& text);
QString tableLabel(const RestaurantController& controller, std::optional<qint64> table);
QLabel* titleLabel(const QString& text, QWidget* parent);
QPushButton* addButton(const QString& text, QWidget* parent);
QWidget* pageContent(QVBoxLayout*& layout);

// The page's content lives in one scroll area whose widget is replaced on each rebuild. Rebuilds are
// queued, one per burst of notices, wait while the page is hidden, and wait while a form opened from
// the page is on screen, so no widget is deleted under its own handler.
class PageFrame {
  public:
    PageFrame(QWidget* page, RestaurantController& controller, std::function<QWidget*()> build)
        : page_(page),
          controller_(controller),
          build_(std::move(build)),
          rebuild_([this] { rebuildNow(); }),
          shown_(new ShownRefresh(page, [this] { rebuild_.request(); })) {
        auto* layout = new QVBoxLayout(page);
        layout->setContentsMargins(0, 0, 0, 0);
        scroll_ = new QScrollArea(page);
        scroll_->setWidgetResizable(true);
        scroll_->setFrameShape(QFrame::NoFrame);
        layout->addWidget(scroll_);
        handle_ = controller.addListener([this] { schedule(); });
        rebuildNow();
    }
    ~PageFrame() { controller_.removeListener(handle_); }
    PageFrame(const PageFrame&) = delete;
    PageFrame& operator=(const PageFrame&) = delete;

    void schedule() { shown_->request(); }
    // Runs a flow that opens forms; answers false when the page went away meanwhile.
    bool nested(const std::function<void()>& work) { return rebuild_.nested(page_, work); }

  private:
    void rebuildNow() {
        QWidget* content = build_();
        scroll_->setWidget(content);
    }

    QWidget* page_;
    RestaurantController& controller_;
    std::function<QWidget*()> build_;
    OfficeRebuild rebuild_;
    ShownRefresh* shown_;
    QScrollArea* scroll_ = nullptr;
    Observable::Handle handle_ = 0;
};

}  // namespace reception_kit
