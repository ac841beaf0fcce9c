/*
 * Draws a labelled input box around an editor widget supplied by the caller, with an optional
 * prefix, a trailing widget and an error line below. An event filter on the editor records focus
 * in the box, and setErrorText brings the border, label colour and error line into agreement.
 * Focus changes go through that same method, so the colours follow the text held by the error
 * label.
 */
#include "ui/common/pos_field.h"

#include "ui/common/design.h"

#include <QComboBox>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>
#include <QVBoxLayout>

// Paints the frame from flags that PosField sets from outside; changing one needs an update call
// afterwards to show.
class PosField::Box : public QWidget {
  public:
    using QWidget::QWidget;
    bool focused = false;
    bool error = false;
    QWidget* editor = nullptr;

  protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool strong = focused || error;
        // An error outranks focus: a focused field with an error keeps the error colour.
        const QColor line = error     ? QColor(PosColors::error)
                            : focused ? QColor(PosColors::primary)
                                      : QColor(PosColors::outline);
        const qreal width = strong ? 2 : 1;
        painter.setPen(QPen(line, width));
        painter.setBrush(isEnabled() ? QColor(0xFFF4F7F5) : QColor(PosColors::background));
        // The pen is centred on the path, so the rectangle shrinks by half the line width, 1 for a
        // line of 2 and 0.5 for a line of 1; otherwise the outer half would be clipped.
        painter.drawRoundedRect(QRectF(rect()).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
    }
    void mousePressEvent(QMouseEvent* event) override {
        if (editor) editor->setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }
};

PosField::PosField(const QString& label, QWidget* editor, QWidget* parent)
    : QWidget(parent), box_(new Box(this)), editor_(editor) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(4);
    outer->addWidget(box_);

    auto* inner = new QVBoxLayout(box_);
    inner->setContentsMargins(12, 7, 12, 7);
    inner->setSpacing(1);
    label_ = new QLabel(label, box_);
    label_->setObjectName(QStringLiteral("field-label"));
    label_->setTextFormat(Qt::PlainText);
    applyTextStyle(label_, {.pixelSize = 12, .weight = QFont::Medium, .color = QColor(PosColors::muted)});
    inner->addWidget(label_);

    auto* row = new QHBoxLayout;
    row->setSpacing(2);
    prefix_ = new QLabel(box_);
    prefix_->setObjectName(QStringLiteral("field-prefix"));
    applyTextStyle(prefix_, {.color = QColor(PosColors::muted)});
    prefix_->hide();
    row->addWidget(prefix_);
    editor_->setParent(box_);
    row->addWidget(editor_, 1);
    inner->addLayout(row);
    box_->editor = editor_;
    box_->setMinimumHeight(54);
    box_->setFocusProxy(editor_);
    // Focus given to the field or its box goes on to the editor, so callers can use setFocus on
    // the PosField itself.
    setFocusProxy(editor_);
    editor_->setAccessibleName(label);
    editor_->installEventFilter(this);
    if (auto* edit = qobject_cast<QLineEdit*>(editor_)) edit->setFrame(false);
    if (auto* combo = qobject_cast<QComboBox*>(editor_)) combo->setFrame(false);

    error_ = new QLabel(this);
    error_->setObjectName(QStringLiteral("field-error"));
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setContentsMargins(12, 0, 12, 0);
    applyTextStyle(error_, {.pixelSize = 12, .color = QColor(PosColors::error)});
    // A hidden widget takes no room in the layout, so the error line adds height only while it has
    // text.
    error_->hide();
    outer->addWidget(error_);
}

QString PosField::label() const {
    return label_->text();
}

QLineEdit* PosField::lineEdit() const {
    return qobject_cast<QLineEdit*>(editor_);
}

void PosField::setPrefix(const QString& prefix) {
    prefix_->setText(prefix);
    prefix_->setVisible(!prefix.isEmpty());
}

void PosField::setTrailing(QWidget* trailing) {
    if (!trailing) return;
    // Item 0 of the box layout is the label and item 1 the row with prefix and editor; anything
    // the constructor adds before that row would break this lookup.
    auto* row = qobject_cast<QHBoxLayout*>(box_->layout()->itemAt(1)->layout());
    trailing->setParent(box_);
    row->addWidget(trailing, 0, Qt::AlignVCenter);
}

void PosField::setDense(bool dense) {
    if (dense == dense_) return;
    dense_ = dense;
    box_->layout()->setContentsMargins(dense ? 10 : 12, dense ? 3 : 7, dense ? 10 : 12, dense ? 3 : 7);
    box_->setMinimumHeight(dense ? 44 : 54);
}

QString PosField::errorText() const {
    return error_->text();
}

void PosField::setErrorText(const QString& error) {
    error_->setText(error);
    error_->setVisible(!error.isEmpty());
    box_->error = !error.isEmpty();
    applyTextStyle(label_, {.color = QColor(box_->error     ? PosColors::error
                                            : box_->focused ? PosColors::primary
                                                            : PosColors::muted)});
    box_->update();
}

bool PosField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == editor_ && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        box_->focused = event->type() == QEvent::FocusIn;
        // Setting the same text again recolours the label and repaints the border for the new
        // focus state.
        setErrorText(errorText());
    }
    return QWidget::eventFilter(watched, event);
}
