#include "host_window.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>

namespace host {

namespace {

// Qt scales logical pixels by the screen's DPI itself, so the geometry is given as it is.
class ClosingWidget : public QWidget {
  public:
    bool exitOnClose = false;

  protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && exitOnClose) QCoreApplication::exit(0);
    }
};

class QtMainWindow : public HostWindow {
  public:
    bool create(const QString& title, QPoint origin, QSize size) override {
        window_ = std::make_unique<ClosingWidget>();
        window_->setWindowTitle(title);
        auto* layout = new QVBoxLayout(window_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        window_->resize(size);
        window_->move(origin);
        return true;
    }

    QWidget* contentArea() override { return window_.get(); }

    void setExitOnClose(bool exitOnClose) override {
        if (window_) window_->exitOnClose = exitOnClose;
    }

    // Qt draws a widget's first frame into its backing store before the window is exposed, so
    // showing from the loop's first turn, after the application's queued start-up work, shows no
    // blank window.
    void showAfterFirstFrame() override {
        if (!window_) return;
        QTimer::singleShot(0, window_.get(), [window = window_.get()] { window->showNormal(); });
    }

  private:
    std::unique_ptr<ClosingWidget> window_;
};

}  // namespace

std::unique_ptr<HostWindow> makeMainWindow() {
    return std::make_unique<QtMainWindow>();
}

}  // namespace host
