#pragma once

#include <QLabel>
#include <QPointer>
#include <QString>
#include <QWidget>

// Page title in the headline style (smaller under compact chrome) with an optional trailing element.
class PageHeading : public QWidget {
    Q_OBJECT
  public:
    explicit PageHeading(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QWidget* trailing() const { return trailing_; }
    bool isCompact() const { return compact_; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followWindow();
    void applyViewport();

    QLabel* title_;
    QWidget* trailing_;
    QPointer<QWidget> watchedWindow_;
    bool compact_ = false;
};
