#pragma once

#include <QLabel>
#include <QScrollArea>
#include <QString>

// Centred, scrollable placeholder of an empty list: icon tile, title, optional message.
class EmptyState : public QScrollArea {
    Q_OBJECT
  public:
    EmptyState(const QString& icon, const QString& title, const QString& message = {},
               QWidget* parent = nullptr);
    QString title() const { return title_->text(); }
    QString message() const { return message_ ? message_->text() : QString(); }

  private:
    QLabel* title_;
    QLabel* message_ = nullptr;
};
