#pragma once

#include <memory>

class QPoint;
class QSize;
class QString;
class QWidget;

namespace host {

// The program's main window as the host and the application see it; each platform builds its own.
class HostWindow {
  public:
    virtual ~HostWindow() = default;
    // Creates the window hidden; origin and size in logical pixels, scaled by the screen's DPI.
    virtual bool create(const QString& title, QPoint origin, QSize size) = 0;
    // The empty area, with a margin-free layout, that the application fills.
    virtual QWidget* contentArea() = 0;
    // Closing the window then ends the event loop with code 0.
    virtual void setExitOnClose(bool exitOnClose) = 0;
    // Shows the window in its normal state once the event loop has drawn the content's first frame.
    virtual void showAfterFirstFrame() = 0;
};

std::unique_ptr<HostWindow> makeMainWindow();

}  // namespace host
