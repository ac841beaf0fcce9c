#pragma once

// Pieces shared by the restaurant's service pages (orders, menu, summary).

#include "pos/common/observable.h"
#include "ui/management/management_parts.h"
#include "ui/restaurant/paged_rows.h"

#include <QObject>
#include <QString>
#include <QWidget>

#include <functional>

class QFrame;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace restaurant_kit {

// Removes the listener when the page goes, so a notice never reaches a deleted page.
class EngineWatch : public QObject {
  public:
    EngineWatch(QObject* owner, Observable& engine, std::function<void()> notice)
        : QObject(owner), engine_(engine), handle_(engine.addListener(std::move(notice))) {}
    ~EngineWatch() override { engine_.removeListener(handle_); }

  private:
    Observable& engine_;
    Observable::Handle handle_;
};

// The page's rebuild, owned by the page so callbacks may hold it by pointer. Engine notices
// rebuild once per burst, and only while the page is shown.
class PageRebuild : public QObject {
  public:
    explicit PageRebuild(QWidget* page)
        : QObject(page), page_(page), shown_(new ShownRefresh(page, [this] { rebuild_.request(); })) {}
    void set(std::function<void()> rebuild) { rebuild_ = OfficeRebuild(std::move(rebuild)); }
    // Builds now (the first build).
    void request() { rebuild_.request(); }
    void notice() { shown_->request(); }
    // Work that may open a dialog: the rows stay put until it returns.
    void run(const std::function<void()>& work) { rebuild_.nested(page_, work); }

  private:
    QWidget* page_;
    OfficeRebuild rebuild_{[] {}};
    ShownRefresh* shown_;
};

QVBoxLayout* freshBody(QWidget*& body, QVBoxLayout* host);
QScrollArea* scrolling(QWidget* content);
QLabel* mutedLine(const QString& text);
// A tappable list row: icon, title over subtitle, and an element at the end.
QPushButton* listRow(const QString& icon, const QString& title, const QString& subtitle, QWidget* trailing);
QFrame* divider();
QLabel* sectionHeading(const QString& text);
QVBoxLayout* pageLayout(QWidget* page);

}  // namespace restaurant_kit
