#pragma once

#include "pos/models.h"

#include <QPointer>
#include <QWidget>

class ManagementController;
class QFrame;
class QLineEdit;
class QPushButton;
class QToolButton;

// "Venda concluída", with the sale's total and change, shown over the sale screen inside its own
// window: the keyboard never leaves the window, so no key typed while it shows is lost. The typing
// field (the search) keeps the keyboard: the next customer's keys go into it as they come, the
// first of them, Enter or Escape closes the confirmation, and Enter goes on to the field. Tab
// steps through the field and the confirmation's buttons. A click beside the card closes it too.
class SaleConfirmation : public QWidget {
    Q_OBJECT
  public:
    // An unsaved sale says so beside its change. Without a typing field the confirmation takes the
    // keyboard itself and gives it back to where it was when it closes.
    SaleConfirmation(const SaleRecordPtr& record, ManagementController& management, QLineEdit* typing,
                     QWidget* over, bool saved = true);

    // Closes it; the keyboard, when it was on the confirmation, goes to the typing field.
    void dismiss();
    QFrame* card() const { return card_; }
    QPushButton* nextButton() const { return next_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

  private:
    void place();
    QList<QWidget*> stops() const;
    void afterDialog();

    SaleRecordPtr record_;
    QPointer<QLineEdit> typing_;
    QPointer<QWidget> before_;
    QFrame* card_ = nullptr;
    QPushButton* details_ = nullptr;
    QToolButton* print_ = nullptr;
    QPushButton* next_ = nullptr;
    int cardWidth_ = 0;
    bool closing_ = false;
};

// Shows the confirmation of a completed sale over a screen and answers it; it closes by itself.
SaleConfirmation* showSaleConfirmation(QWidget* over, const SaleRecordPtr& record,
                                       ManagementController& management, QLineEdit* typing,
                                       bool saved = true);
