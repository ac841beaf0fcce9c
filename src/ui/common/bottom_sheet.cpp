/*
 * Shows a modal, frameless dialog as large as its parent window, with a dimming layer over its
 * whole area and a panel at the bottom centre. exec() places both children, starts the slide and
 * then blocks in the dialog's event loop; later resizes place them again through panelRect(). The
 * panel must be filled before exec(), because its contents decide the height the slide is computed
 * from.
 */
#include "ui/common/bottom_sheet.h"

#include "ui/common/design.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPropertyAnimation>

class BottomSheet::Scrim : public QWidget {
  public:
    explicit Scrim(BottomSheet* sheet) : QWidget(sheet), sheet_(sheet) {
        setObjectName(QStringLiteral("sheet-scrim"));
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgba(scrimColour)); }
    void mousePressEvent(QMouseEvent* event) override {
        // Accepted so that the press does not travel on to the parent dialog.
        event->accept();
        sheet_->reject();
    }

  private:
    BottomSheet* sheet_;
};

class BottomSheet::Panel : public QWidget {
  public:
    using QWidget::QWidget;

  protected:
    void paintEvent(QPaintEvent*) override {
        // The rectangle runs about 16 px past the widget's bottom, as much as the corner radius,
        // so the lower arcs are clipped away.
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QColor(PosColors::border));
        painter.setBrush(QColor(PosColors::surface));
        // Rounded only at the top: the sheet stands on the window's bottom edge.
        painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, 16), 16, 16);
    }
    // A press on the sheet itself is not a press on the layer behind it.
    void mousePressEvent(QMouseEvent* event) override { event->accept(); }
};

// The layer is created before the panel because later siblings stack on top; the order of the
// member declarations decides this, so scrim_ must stay ahead of panel_.
BottomSheet::BottomSheet(QWidget* context, int maxWidth)
    : QDialog(context ? context->window() : nullptr, Qt::Dialog | Qt::FramelessWindowHint),
      maxWidth_(maxWidth),
      scrim_(new Scrim(this)),
      panel_(new Panel(this)) {
    setModal(true);
    setAttribute(Qt::WA_TranslucentBackground);
    // The theme paints dialogs white; this one shows the window through its layer.
    setStyleSheet(QStringLiteral("BottomSheet{background:transparent;}"));
    panel_->setObjectName(QStringLiteral("sheet-panel"));
}

// heightForWidth() is not positive when the contents have no width-dependent height; the size hint
// then serves. In a 1000 x 700 window with maxWidth 560 and a height of 300, the panel is at x =
// 220, y = 400.
QRect BottomSheet::panelRect() const {
    const int width = std::min(this->width(), maxWidth_);
    const int height = std::min(this->height(), panel_->heightForWidth(width) > 0
                                                    ? panel_->heightForWidth(width)
                                                    : panel_->sizeHint().height());
    return {(this->width() - width) / 2, this->height() - height, width, height};
}

void BottomSheet::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    scrim_->setGeometry(rect());
    panel_->setGeometry(panelRect());
}

int BottomSheet::exec() {
    // The layer covers the window the sheet rises in.
    QWidget* window = parentWidget();
    // Comes first because panelRect() measures the dialog's own size.
    setGeometry(window ? window->geometry() : QRect(0, 0, 420, 480));
    scrim_->setGeometry(rect());
    const QRect end = panelRect();
    // One panel height below its final place, so the slide begins just outside the bottom edge.
    panel_->setGeometry(end.translated(0, end.height()));
    auto* rise = new QPropertyAnimation(panel_, "pos", panel_);
    rise->setDuration(160);
    rise->setStartValue(panel_->pos());
    rise->setEndValue(end.topLeft());
    rise->setEasingCurve(QEasingCurve::OutCubic);
    // Started before the blocking call below, whose event loop drives it; the animation deletes
    // itself at the end.
    rise->start(QAbstractAnimation::DeleteWhenStopped);
    return QDialog::exec();
}
