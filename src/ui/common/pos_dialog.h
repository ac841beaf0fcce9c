#pragma once

#include <QDialog>
#include <QPointer>
#include <QString>

class QHBoxLayout;
class QLabel;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

// The frame shared by the system's modal dialogs: a white dialog over the calling screen's
// window with a title, a scrollable content column and a row of actions at the end.
// Its outer margin follows posDialogInsets of the calling screen. Buttons are never default
// or auto-default, so Enter in a field presses nothing unless the dialog wires it; Enter, Return
// and Space press the button that has the focus (installButtonKeys). Escape and closing the window reject it, and the
// window it was opened over gets the keyboard back.
class PosDialog : public QDialog {
    Q_OBJECT
  public:
    static constexpr int defaultMargin = 24;

    enum class ActionStyle { text, outlined, tonal, filled, destructive };

    PosDialog(QWidget* context, const QString& title, int contentWidth = 420);

    QLabel* titleLabel() const { return title_; }
    QScrollArea* scrollArea() const { return scroll_; }
    QWidget* content() const { return content_; }
    QVBoxLayout* contentLayout() const { return contentLayout_; }
    QHBoxLayout* actionLayout() const { return actions_; }
    QPushButton* addAction(const QString& label, ActionStyle style);
    // Width of the content column after the viewport rules.
    int contentWidth() const { return contentWidth_; }

    // Sizes the dialog to its content again (after messages appeared in it), over the window.
    void fitContent();
    // While open the dialog then neither shrinks nor moves, and keeps room for the scroll bar, so
    // that its buttons stay where the operator's hand is; it grows only when its content must.
    void setSteadySize(bool steady) { steady_ = steady; }

    // Opens the dialog modally; answers its result code.
    int exec() override;

  protected:
    void hideEvent(QHideEvent* event) override;

  private:
    QPointer<QWidget> context_;
    QLabel* title_;
    QScrollArea* scroll_;
    QWidget* content_;
    QVBoxLayout* contentLayout_;
    QHBoxLayout* actions_;
    int contentWidth_;
    bool steady_ = false;
    QSize steadySize_;
};

// Paints a button in one of the dialog styles (the theme's stylesheet reads the "variant" property).
void setButtonStyle(QPushButton* button, PosDialog::ActionStyle style);
