#pragma once

#include <QAbstractButton>
#include <QList>
#include <QProgressBar>
#include <QPushButton>
#include <QString>
#include <QTimer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

// Pieces shared by the back office's finance and stock areas.

// The titled panel every area is made of: the title, then the children stretched to its width.
class OfficeSection : public QWidget {
    Q_OBJECT
  public:
    explicit OfficeSection(const QString& title, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    // Takes the widget into the panel, under the children added before.
    void add(QWidget* child);
    QWidget* body() const { return body_; }

  private:
    QLabel* title_;
    QWidget* body_;
    QVBoxLayout* layout_;
};

// A list row: bold first line, muted second line, an element at the end. Only a tappable row
// takes focus, shows hover and emits clicked.
class OfficeRow : public QAbstractButton {
    Q_OBJECT
  public:
    OfficeRow(const QString& title, const QString& subtitle, QWidget* trailing, bool tappable,
              QWidget* parent = nullptr);
    QString title() const { return title_; }
    QString subtitle() const { return subtitle_; }
    bool tappable() const { return tappable_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QString title_;
    QString subtitle_;
    bool tappable_;
};

// A choice chip: a checkable pill that shows a check mark while selected.
QPushButton* officeChip(const QString& label, bool selected, QWidget* parent = nullptr);
// A row of buttons or chips from the start, wrapping nothing.
QWidget* officeButtonRow(const QList<QWidget*>& buttons, QWidget* parent = nullptr);
// A wrapped, muted plain-text line.
QLabel* officeLine(const QString& text, QWidget* parent = nullptr, bool muted = false);
// A button in one of the dialog looks ("tonal", "text", ...).
QPushButton* officeButton(const QString& label, const char* variant, QWidget* parent = nullptr);

// An indeterminate busy bar, 6 pixels high: a segment sliding along its track. A frame is two
// opaque fills of its own strip, so it repaints nothing behind it and costs the same however long
// the work runs (the style's striped bar costs milliseconds per frame).
class BusyBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit BusyBar(QWidget* parent = nullptr);
    // Keeps the bar, out of any layout, in the gap just above below (a sibling placed by a layout),
    // so that showing or hiding it moves nothing on the screen.
    void placeAbove(QWidget* below);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    void follow();

    QTimer frames_;
    int phase_ = 0;
    QWidget* below_ = nullptr;
};

// For pages that are not screen areas (ScreenArea::guarded serves those): rebuilds the page on
// every notice, except while work started from one of its own widgets runs a nested event loop
// (a form, a file dialog): deleting that widget then would pull it from under its own handler, so
// the rebuild waits until the work returns.
class OfficeRebuild {
  public:
    explicit OfficeRebuild(std::function<void()> rebuild) : rebuild_(std::move(rebuild)) {}
    void request();
    // Runs work with rebuilds deferred; answers false when the owner was destroyed meanwhile.
    bool nested(QObject* owner, const std::function<void()>& work);

  private:
    std::function<void()> rebuild_;
    int depth_ = 0;
    bool dirty_ = false;
};
