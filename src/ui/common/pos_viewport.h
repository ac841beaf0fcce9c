#pragma once

#include <QMargins>
#include <QSize>

#include <optional>

class QWidget;

// Layout rules read from the logical size of the window that holds a widget.
class PosViewport {
  public:
    static constexpr int phoneWidth = 640;
    static constexpr int compactHeight = 480;
    static constexpr int compactDialogInset = 12;

    explicit PosViewport(QSize windowSize) : size_(windowSize) {}
    // Reads context's window; no context counts as a regular desktop window.
    static PosViewport of(const QWidget* context);
    // The window whose size the rules read: a dialog's rules follow the window it was opened over.
    static QWidget* windowOf(const QWidget* context);

    QSize size() const { return size_; }
    bool isPhone() const { return size_.width() < phoneWidth; }
    bool compactChrome() const { return isPhone() || size_.height() < compactHeight; }
    // Nothing means the dialog keeps its default margin.
    std::optional<QMargins> posDialogInsets() const;

  private:
    QSize size_;
};
