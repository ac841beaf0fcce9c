#pragma once

#include <QFont>
#include <QSize>
#include <QString>
#include <QWidget>

// Small key cap naming a keyboard shortcut inside the control it triggers.
class KeyBadge : public QWidget {
    Q_OBJECT
  public:
    explicit KeyBadge(const QString& key, bool inverted = false, QWidget* parent = nullptr);
    QString key() const { return key_; }
    bool inverted() const { return inverted_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont badgeFont() const;
    QString key_;
    bool inverted_;
};
