#pragma once

#include "ui/common/screen_area.h"

#include <QPointer>

#include <functional>

class QScrollArea;
class QVBoxLayout;

// A service page whose content one function builds from the engines: rebuilt once per burst of
// notices of the engines it follows, only while shown. Flows that may open dialogs go through run(),
// and the content a rebuild replaces is retired, never deleted under its own handler.
class BuiltPage : public ScreenArea {
    Q_OBJECT
  public:
    explicit BuiltPage(QWidget* parent = nullptr) : ScreenArea(parent) {}

    // Sets what refresh() builds and builds it now.
    void setBuild(std::function<void()> build);
    void follow(Observable& engine) { listen(engine); }
    // Answers false when the page went away meanwhile.
    bool run(const std::function<void()>& work) { return guarded(work); }

    // Retires body and puts a new one in host, answering its layout.
    QVBoxLayout* freshBody(QPointer<QWidget>& body, QVBoxLayout* host);
    // Retires the scroll area's widget and shows content in its place.
    void replaceContent(QScrollArea* scroll, QWidget* content);
    // Fills the page with a frameless scroll area whose content `build` makes, rebuilt on each
    // notice of `engine`, and builds it now.
    void buildInScroll(Observable& engine, std::function<QWidget*()> build);

  protected:
    void refresh() override;

  private:
    std::function<void()> build_;
};
