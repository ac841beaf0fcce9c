/*
 * Asks the operator for input through modal dialogs and shows short messages at the bottom of a
 * window. In OperationForm a field, its value and its input share one index across three lists;
 * submit checks the fields one by one, then the whole answer, and only then stores it and closes.
 * confirmPosAction is the same kind of dialog with a text and two buttons. posMessage hands its
 * text to the window's PosMessageArea, which queues texts and shows one at a time until its timer
 * or close button dismisses it.
 */
#include "ui/common/operation_form.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/user_text_label.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QStyledItemDelegate>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <limits>

namespace {

const QString requiredMessage = QStringLiteral("Preencha este campo.");

// One option per row, on one line cut with an ellipsis at the end (the default menu-style rows
// cut long texts in the middle).
class ChoiceDelegate : public QStyledItemDelegate {
  public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QSize hint = QStyledItemDelegate::sizeHint(option, index);
        // Leaves room for the padding that paint takes off both sides: a hint 100 wide becomes
        // 120, and rows are at least 36 high.
        return {hint.width() + 2 * padding, qMax(hint.height(), 36)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem row(option);
        initStyleOption(&row, index);
        const QWidget* widget = row.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        // The style draws only the row's background and selection. The text is drawn by hand
        // below, because the base paint would apply its own eliding.
        style->drawPrimitive(QStyle::PE_PanelItemViewItem, &row, painter, widget);
        const bool selected = row.state & QStyle::State_Selected;
        const QRect text = row.rect.adjusted(padding, 0, -padding, 0);
        // The view goes on to use the same painter for other rows, so the font and pen must not
        // leak out.
        painter->save();
        painter->setFont(row.font);
        painter->setPen(row.palette.color(selected ? QPalette::HighlightedText : QPalette::Text));
        painter->drawText(text, Qt::AlignVCenter | Qt::AlignLeft,
                          row.fontMetrics.elidedText(row.text, Qt::ElideRight, text.width()));
        painter->restore();
    }

  private:
    static constexpr int padding = 10;
};

// A drop-down whose options stay on one line cut with an ellipsis at the end, both in the field
// and in its list, which is no wider than the field.
class ChoiceBox : public QComboBox {
  public:
    ChoiceBox() { setItemDelegate(new ChoiceDelegate(this)); }

    void showPopup() override {
        // The base call sizes and places the list, so narrowing it has to come afterwards.
        QComboBox::showPopup();
        QWidget* popup = view()->window();
        if (popup->width() > width()) popup->resize(width(), popup->height());
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        QStylePainter painter(this);
        QStyleOptionComboBox option;
        initStyleOption(&option);
        painter.drawComplexControl(QStyle::CC_ComboBox, option);
        const QRect text =
            style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, this);
        // The text is shortened in the option before the style draws the label; an edit area 120
        // wide leaves 118 for it.
        option.currentText = fontMetrics().elidedText(option.currentText, Qt::ElideRight, text.width() - 2);
        painter.drawControl(QStyle::CE_ComboBoxLabel, option);
    }
};

class OperationForm : public PosDialog {
  public:
    OperationForm(QWidget* context, const QString& title, const QList<OperationField>& fields,
                  const QString& confirm, FormCheck check)
        : PosDialog(context, title), fields_(fields), check_(std::move(check)) {
        setObjectName(QStringLiteral("operation-form"));
        for (const OperationField& field : fields_) {
            // A drop-down whose initial value is not among its options starts on the first one:
            // options A and B with initial C give A. A text field keeps its initial value as it
            // is.
            values_.append(field.options.isEmpty() || field.options.contains(field.initial)
                               ? field.initial
                               : field.options.first());
        }
        // Runs after values_ is complete, because buildField reads the starting value from it.
        for (qsizetype i = 0; i < fields_.size(); ++i) inputs_.append(buildField(i));
        refusal_ = new UserTextLabel(QString(), UserTextLabel::Fit::wrap, content());
        refusal_->setObjectName(QStringLiteral("operation-form-refusal"));
        QPalette palette = refusal_->palette();
        palette.setColor(QPalette::WindowText, QColor(PosColors::error));
        refusal_->setPalette(palette);
        refusal_->hide();
        contentLayout()->addWidget(refusal_);

        auto* back = addAction(QStringLiteral("Voltar"), ActionStyle::text);
        back->setObjectName(QStringLiteral("operation-form-back"));
        // Rejecting leaves answer_ empty, and showOperationForm then returns nullopt.
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        auto* submit = addAction(confirm, ActionStyle::filled);
        submit->setObjectName(QStringLiteral("operation-form-confirm"));
        connect(submit, &QPushButton::clicked, this, [this] { this->submit(); });

        confirm_ = submit;
        // The first field takes the keyboard, a drop-down too; on a phone no field does, so that
        // the on-screen keyboard stays closed until the operator taps one.
        if (!fields_.isEmpty() && !PosViewport::of(context).isPhone()) {
            inputs_.first()->editor()->setFocus(Qt::OtherFocusReason);
        } else {
            setFocus(Qt::OtherFocusReason);
        }
    }

    std::optional<QStringList> answer() const { return answer_; }

  protected:
    // Enter moves on from a closed drop-down as from a field (the box itself leaves it unanswered),
    // but never confirms: the first field takes the keyboard, a drop-down too.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            const auto* key = static_cast<QKeyEvent*>(event);
            const bool enter = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
            if (enter && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
                for (qsizetype i = 0; i < inputs_.size(); ++i) {
                    if (inputs_[i]->editor() != watched) continue;
                    // A held key is swallowed without moving, otherwise one long press would run
                    // through several drop-downs.
                    if (!key->isAutoRepeat()) moveOn(i);
                    // Consuming the event keeps the drop-down, and whatever lies behind it, from
                    // also acting on Enter.
                    return true;
                }
            }
        }
        return PosDialog::eventFilter(watched, event);
    }

  private:
    PosField* buildField(qsizetype index) {
        const OperationField& field = fields_[index];
        PosField* input = nullptr;
        if (field.options.isEmpty()) {
            auto* edit = new QLineEdit(values_[index]);
            // A text already longer than the limit is kept whole, never cut silently.
            const qsizetype limit = qMax(field.maxLength, values_[index].size());
            // Clamped before the cast to int; a limit of 0 with an empty text becomes 1.
            edit->setMaxLength(int(qBound(qsizetype(1), limit, qsizetype(std::numeric_limits<int>::max()))));
            if (field.numeric) edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
            input = new PosField(field.label, edit, content());
            // The line edit reports Enter through this signal, while the drop-downs below need the
            // event filter.
            connect(edit, &QLineEdit::returnPressed, this, [this, index] { enterPressed(index); });
        } else {
            auto* combo = new ChoiceBox;
            combo->addItems(field.options);
            // The constructor made sure that the value is one of the options, so the index is not
            // -1. It is set before the connection below, so the starting choice triggers no
            // update.
            combo->setCurrentIndex(int(field.options.indexOf(values_[index])));
            // Sizes the box by a fixed minimum of characters rather than its longest option, so
            // that a long option does not widen the form.
            combo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
            combo->setMinimumContentsLength(4);
            combo->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            input = new PosField(field.label, combo, content());
            connect(combo, &QComboBox::currentIndexChanged, this, [this, index](int chosen) {
                // The index is -1 when nothing is selected, and the last value then stays.
                if (chosen >= 0) values_[index] = fields_[index].options[chosen];
            });
            combo->installEventFilter(this);
        }
        input->setObjectName(QStringLiteral("operation-field-%1").arg(index));
        contentLayout()->addWidget(input);
        return input;
    }

    void enterPressed(qsizetype index) {
        // A single text field submits on the first Enter. A single drop-down does not come through
        // here: eventFilter sends it to moveOn, which focuses the confirm button.
        if (fields_.size() == 1) {
            submit();
            return;
        }
        moveOn(index);
    }

    // In a longer form Enter only moves on: to the next field, and from the last one to the
    // confirm button, where a second Enter confirms.
    void moveOn(qsizetype index) {
        if (index + 1 < inputs_.size())
            inputs_[index + 1]->editor()->setFocus(Qt::TabFocusReason);
        else
            confirm_->setFocus(Qt::TabFocusReason);
    }

    void submit() {
        // Removes what the last attempt left, so an old refusal does not stay beside new errors.
        refusal_->clear();
        refusal_->hide();
        bool valid = true;
        // Does not stop at the first error, so that the operator sees all of them at once.
        for (qsizetype i = 0; i < fields_.size(); ++i) {
            const OperationField& field = fields_[i];
            if (!field.options.isEmpty()) {
                // A drop-down has nothing to validate here, but an earlier refusal from check_ may
                // have left an error on it.
                inputs_[i]->setErrorText(QString());
                continue;
            }
            const QString text = inputs_[i]->lineEdit()->text().trimmed();
            std::optional<QString> error;
            // An empty optional field still goes to its validator, which must therefore accept an
            // empty text if leaving it blank is allowed.
            if (text.isEmpty() && field.required) {
                error = requiredMessage;
            } else if (field.validator) {
                error = field.validator(text);
            }
            // Also clears the error of a field that has been corrected.
            inputs_[i]->setErrorText(error.value_or(QString()));
            if (error) valid = false;
        }
        if (!valid) {
            fitContent();
            return;
        }
        QStringList answer;
        for (qsizetype i = 0; i < fields_.size(); ++i) {
            // Text inputs are read only now, while drop-downs have kept values_ up to date on each
            // change.
            if (fields_[i].options.isEmpty()) values_[i] = inputs_[i]->lineEdit()->text();
            // The answer has one trimmed entry per field, in field order: " 12 " is handed on as
            // "12".
            answer.append(values_[i].trimmed());
        }
        if (check_) {
            // The check sees the answer only after each field has passed alone. A refusal keeps
            // the form open with what was typed.
            if (const std::optional<FormRefusal> refused = check_(answer)) {
                showRefusal(*refused);
                return;
            }
        }
        // Stored before accept(), because the caller reads it as soon as exec() returns.
        answer_ = answer;
        accept();
    }

    void showRefusal(const FormRefusal& refused) {
        // With three fields, 0 to 2 mark that field and move the keyboard to it; another number,
        // such as -1, shows the message in the general line under the fields.
        if (refused.field >= 0 && refused.field < inputs_.size()) {
            inputs_[refused.field]->setErrorText(refused.message);
            inputs_[refused.field]->editor()->setFocus(Qt::OtherFocusReason);
        } else {
            refusal_->setText(refused.message);
            refusal_->show();
        }
        fitContent();
    }

    QList<OperationField> fields_;
    // Current for drop-downs at any time, for text fields only once submit has validated them.
    QStringList values_;
    QList<PosField*> inputs_;
    QPushButton* confirm_ = nullptr;
    UserTextLabel* refusal_ = nullptr;
    FormCheck check_;
    // Stays empty until each check has passed.
    std::optional<QStringList> answer_;
};

}  // namespace

std::optional<QStringList> showOperationForm(QWidget* context, const QString& title,
                                             const QList<OperationField>& fields, const QString& confirm,
                                             const FormCheck& check) {
    // The form lives on the stack and exec() blocks in its own event loop, so the caller's widgets
    // can receive events, or even be destroyed, before this returns.
    OperationForm form(context, title, fields, confirm, check);
    if (form.exec() != QDialog::Accepted) return std::nullopt;
    return form.answer();
}

bool confirmPosAction(QWidget* context, const QString& confirmLabel, const QString& message,
                      const QString& title, bool destructive) {
    PosDialog dialog(context, title, 380);
    dialog.setObjectName(QStringLiteral("pos-confirm"));
    auto* text = new UserTextLabel(message, UserTextLabel::Fit::wrap, dialog.content());
    text->setObjectName(QStringLiteral("confirm-message"));
    QPalette palette = text->palette();
    palette.setColor(QPalette::WindowText, QColor(PosColors::muted));
    text->setPalette(palette);
    dialog.contentLayout()->addWidget(text);

    auto* back = dialog.addAction(QStringLiteral("Voltar"), PosDialog::ActionStyle::text);
    back->setObjectName(QStringLiteral("confirm-back"));
    QObject::connect(back, &QPushButton::clicked, &dialog, &QDialog::reject);
    auto* confirm = dialog.addAction(
        confirmLabel, destructive ? PosDialog::ActionStyle::destructive : PosDialog::ActionStyle::filled);
    confirm->setObjectName(QStringLiteral("confirm-action"));
    QObject::connect(confirm, &QPushButton::clicked, &dialog, &QDialog::accept);
    dialog.setFocus(Qt::OtherFocusReason);
    // Anything other than the confirm button, such as Voltar or Escape, answers false.
    return dialog.exec() == QDialog::Accepted;
}

void posMessage(QWidget* context, const QString& text) {
    // Without a context there is no window to show the text on, and it is dropped.
    if (PosMessageArea* area = PosMessageArea::of(context)) area->post(text);
}

// ---- PosMessageArea ---------------------------------------------------------------------

PosMessageArea* PosMessageArea::of(QWidget* context, bool create) {
    if (!context) return nullptr;
    QWidget* window = context->window();
    // The window's child list is the only record of its area, which keeps it to one per window.
    // Searching direct children only avoids picking up an area that belongs to a dialog nested
    // under this window.
    if (auto* area = window->findChild<PosMessageArea*>(QString(), Qt::FindDirectChildrenOnly)) return area;
    return create ? new PosMessageArea(window) : nullptr;
}

PosMessageArea::PosMessageArea(QWidget* window) : QFrame(window) {
    setObjectName(QStringLiteral("pos-message"));
    setAttribute(Qt::WA_StyledBackground, false);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(16, 6, 6, 6);
    layout->setSpacing(8);
    text_ = new UserTextLabel(QString(), UserTextLabel::Fit::wrap, this);
    text_->setObjectName(QStringLiteral("pos-message-text"));
    text_->setMinimumHeight(32);
    QPalette palette = text_->palette();
    // Light text for the dark panel that paintEvent draws.
    palette.setColor(QPalette::WindowText, QColor(0xFFF2F6F4));
    text_->setPalette(palette);
    text_->setAccessibleName(QString());
    layout->addWidget(text_, 1);
    close_ = new QToolButton(this);
    close_->setObjectName(QStringLiteral("pos-message-close"));
    close_->setIcon(materialIconImage(u"close", QColor(0xFFE3ECE7), 20));
    close_->setIconSize(QSize(20, 20));
    close_->setFixedSize(40, 40);
    close_->setToolTip(QStringLiteral("Fechar"));
    close_->setAccessibleName(QStringLiteral("Fechar"));
    close_->setStyleSheet(
        QStringLiteral("QToolButton { min-width: 0; min-height: 0; border-radius: 20px; }"
                       "QToolButton:hover { background: rgba(255, 255, 255, 30); }"));
    layout->addWidget(close_, 0, Qt::AlignVCenter);
    connect(close_, &QToolButton::clicked, this, &PosMessageArea::dismiss);
    timer_.setSingleShot(true);
    connect(&timer_, &QTimer::timeout, this, &PosMessageArea::dismiss);
    // The window's resizes and new children are watched so that the message can stay in place and
    // on top.
    window->installEventFilter(this);
    hide();
}

void PosMessageArea::post(const QString& text) {
    // Texts are shown in the order they were posted, and an equal text posted twice is shown
    // twice.
    pending_.append(text);
    if (!showing_) showNext();
}

void PosMessageArea::dismiss() {
    // After a click on the close button the timeout of that message is still running and must not
    // fire later.
    timer_.stop();
    text_->clear();
    // Has to be reset before showNext, which leaves it false when the queue is empty, so that the
    // next post shows at once.
    showing_ = false;
    hide();
    showNext();
}

QString PosMessageArea::currentText() const {
    return text_->text();
}

void PosMessageArea::showNext() {
    if (pending_.isEmpty()) return;
    showing_ = true;
    // The text is set before place(), because the height depends on how it wraps.
    text_->setText(pending_.takeFirst());
    setAccessibleName(text_->text());
    place();
    show();
    raise();
    // Each message gets its full time from the moment it appears, however long it waited in the
    // queue.
    timer_.start(displayMs);
}

void PosMessageArea::place() {
    QWidget* window = parentWidget();
    const QSize area = window->size();
    // Over a dialog the margins follow the window it was opened over, not the dialog's own size.
    const bool phone = PosViewport::of(window).isPhone();
    // Capping the margin at a quarter of the width leaves the message at least half the window:
    // 200 wide allows 50 at most on each side.
    const int side = qMin(phone ? phoneSideMargin : sideMargin, area.width() / 4);
    const int room = qMax(0, area.width() - 2 * side);
    const int width = phone ? room : qMin(maxWidth, room);
    // The wrapped height counts only if it exceeds the layout's minimum, and the window's height
    // limits both.
    const int height = qMin(
        area.height(), qMax(layout()->totalHeightForWidth(width), layout()->totalMinimumSize().height()));
    const int x = phone ? side : (area.width() - width) / 2;
    // A low window gives up the bottom margin before the message leaves its top edge.
    const int bottom = qMin(phone ? phoneBottomMargin : bottomMargin, area.height() - height);
    // In a window 50 high a message of 44 keeps a bottom margin of at most 6, which puts its top
    // at 50 - 6 - 44 = 0.
    setGeometry(x, area.height() - bottom - height, width, height);
}

bool PosMessageArea::eventFilter(QObject* watched, QEvent* event) {
    // A resize while hidden needs no work, since showNext places the message again before showing
    // it.
    if (watched == parentWidget() && isVisible()) {
        if (event->type() == QEvent::Resize) place();
        // Content that a screen puts on the window later must not cover the message.
        if (event->type() == QEvent::ChildAdded) raise();
    }
    return QFrame::eventFilter(watched, event);
}

void PosMessageArea::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 28));
    // The faint shape starts one pixel lower and the solid one ends one pixel higher, so a thin
    // shadow shows along the bottom edge.
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 1, 0, 0), 10, 10);
    painter.setBrush(QColor(0xFF1E2925));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0, 0, 0, -1), 10, 10);
}
