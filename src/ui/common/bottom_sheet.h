#pragma once

#include <QColor>
#include <QDialog>
#include <QRect>

// A sheet that rises from the bottom of the context's window over a dimmed, translucent dark layer
// that covers the window. A click on the layer, like Escape, closes the sheet without a choice
// (rejected). Fill panel() and run exec(); the sheet is as wide as the window up to maxWidth.
class BottomSheet : public QDialog {
    Q_OBJECT
  public:
    static constexpr QRgb scrimColour = 0x66000000;  // black at 40 %

    explicit BottomSheet(QWidget* context, int maxWidth = 560);
    QWidget* panel() const { return panel_; }
    QWidget* scrim() const { return scrim_; }
    int exec() override;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    class Scrim;
    class Panel;
    QRect panelRect() const;

    int maxWidth_;
    QWidget* scrim_;
    QWidget* panel_;
};
