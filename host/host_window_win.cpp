#include "host_window.h"

#include "win32_window_win.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace host {

namespace {

// The content is a Qt window of its own, so the application sees the frame's close as its
// window's close: it may refuse it (to save first) and close the content later, which then
// closes the frame.
class ContentWindow : public QWidget {
  public:
    ContentWindow() : QWidget(nullptr, Qt::FramelessWindowHint) {}

    HWND frame = nullptr;
    bool closingFrame = false;  // the close comes from the frame, which goes on by itself

  protected:
    void closeEvent(QCloseEvent* event) override {
        QWidget::closeEvent(event);
        if (event->isAccepted() && !closingFrame && frame) PostMessageW(frame, WM_CLOSE, 0, 0);
    }
};

// The native top-level window holds the Qt content area as its one child window.
class MainWindow : public Win32Window, public HostWindow {
  public:
    ~MainWindow() override { releaseContent(); }

    bool create(const QString& title, QPoint origin, QSize size) override {
        return CreateWindowAt(title.toStdWString(), {origin.x(), origin.y()}, {size.width(), size.height()});
    }

    QWidget* contentArea() override { return content_.get(); }

    void setExitOnClose(bool exitOnClose) override { SetExitOnClose(exitOnClose); }

    void showAfterFirstFrame() override {
        if (!content_) return;
        content_->show();
        QTimer::singleShot(0, content_.get(), [this] { ShowNormal(); });
    }

  protected:
    bool OnWindowCreated() override {
        if (!Win32Window::OnWindowCreated()) return false;
        const RECT frame = GetClientArea();
        content_ = std::make_unique<ContentWindow>();
        content_->frame = GetHandle();
        auto* layout = new QVBoxLayout(content_.get());
        layout->setContentsMargins(0, 0, 0, 0);
        layout->setSpacing(0);
        content_->setAttribute(Qt::WA_NativeWindow);
        content_->winId();
        QWindow* view = content_->windowHandle();
        if (!view) return false;
        frame_.reset(QWindow::fromWinId(reinterpret_cast<WId>(GetHandle())));
        view->setParent(frame_.get());
        view->resize(frame.right - frame.left, frame.bottom - frame.top);
        AttachContent(reinterpret_cast<HWND>(content_->winId()));
        return true;
    }

    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) override {
        // Font broadcasts reach top-level windows only; the content is a child window.
        if (message == WM_FONTCHANGE && content_) {
            SendMessageW(reinterpret_cast<HWND>(content_->winId()), message, wparam, lparam);
        }
        // The application may keep the window open, to save first or to ask.
        if (message == WM_CLOSE && content_ && content_->isVisible()) {
            content_->closingFrame = true;
            const bool closed = content_->close();
            if (content_) content_->closingFrame = false;
            if (!closed) return 0;
        }
        // The session may end the process as soon as WM_ENDSESSION is answered, so the
        // application's widgets, and the store with them, close here, as after the window's close:
        // the application saves what it can as its root goes, without asking.
        if (message == WM_QUERYENDSESSION) return TRUE;
        if (message == WM_ENDSESSION) {
            if (wparam) {
                releaseContent();
                QCoreApplication::exit(0);
            }
            return 0;
        }
        return Win32Window::HandleMessage(window, message, wparam, lparam);
    }

    // Ends the application's widgets with the window.
    void OnWindowDestroyed() override {
        releaseContent();
        Win32Window::OnWindowDestroyed();
    }

  private:
    // The content's native window is a child of frame_'s, so it goes first.
    void releaseContent() {
        content_.reset();
        frame_.reset();
    }

    std::unique_ptr<QWindow> frame_;
    std::unique_ptr<ContentWindow> content_;
};

}  // namespace

std::unique_ptr<HostWindow> makeMainWindow() {
    return std::make_unique<MainWindow>();
}

}  // namespace host
