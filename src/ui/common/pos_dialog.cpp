#include "ui/common/pos_dialog.h"

#include "ui/common/pos_heading_label.h"
#include "ui/common/pos_viewport.h"

#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>
#include <QWindow>

namespace {

// A scroll area that asks for its content's height, up to a limit, so short dialogs don't
// scroll and long ones do.
class FittedScrollArea : public QScrollArea {
  public:
    int maxHeight = 600;
    QSize sizeHint() const override {
        if (!widget()) return QScrollArea::sizeHint();
        // The content's width is fixed: a wide child is cut or wrapped there and must not widen the dialog.
        QSize hint = widget()->sizeHint().expandedTo(widget()->minimumSize()).boundedTo(widget()->maximumSize());
        if (widget()->hasHeightForWidth()) hint.setHeight(widget()->heightForWidth(hint.width()));
        hint.setHeight(qMin(hint.height(), maxHeight));
        return hint + QSize(2 * frameWidth(), 2 * frameWidth());
    }
    QSize minimumSizeHint() const override { return {sizeHint().width(), qMin(sizeHint().height(), 120)}; }
};

}  // namespace

void setButtonStyle(QPushButton* button, PosDialog::ActionStyle style) {
    static const char* names[] = {"text", "outlined", "tonal", "filled", "destructive"};
    button->setProperty("variant", QString::fromLatin1(names[int(style)]));
    button->setAutoDefault(false);
    button->setDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    button->style()->unpolish(button);
    button->style()->polish(button);
}

PosDialog::PosDialog(QWidget* context, const QString& title, int contentWidth)
    : QDialog(context ? context->window() : nullptr), context_(context) {
    setWindowTitle(title);
    setModal(true);
    setAttribute(Qt::WA_StyledBackground);

    const PosViewport viewport = PosViewport::of(context);
    const QMargins margins = viewport.posDialogInsets().value_or(
        QMargins(defaultMargin, defaultMargin, defaultMargin, defaultMargin - 4));
    // On narrow windows the column gives up width rather than overflow the window.
    const int room =
        viewport.size().width() - margins.left() - margins.right() - 2 * PosViewport::compactDialogInset;
    contentWidth_ = viewport.compactChrome() ? qMax(200, qMin(contentWidth, room)) : contentWidth;

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(margins);
    layout->setSpacing(16);

    title_ = new PosHeadingLabel(title, this);
    title_->setObjectName(QStringLiteral("dialog-title"));
    // Titles often name a customer or a product: they wrap within the width the content sets.
    title_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    QFont titleFont = title_->font();
    titleFont.setPixelSize(viewport.compactChrome() ? 19 : 21);
    titleFont.setWeight(QFont::DemiBold);
    title_->setFont(titleFont);
    title_->setAccessibleName(title);
    layout->addWidget(title_);

    auto* scroll = new FittedScrollArea;
    scroll->maxHeight = qMax(160, viewport.size().height() - 220);
    scroll_ = scroll;
    scroll_->setParent(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    content_ = new QWidget;
    content_->setObjectName(QStringLiteral("dialog-content"));
    content_->setFixedWidth(contentWidth_);
    contentLayout_ = new QVBoxLayout(content_);
    contentLayout_->setContentsMargins(0, 0, 0, 0);
    contentLayout_->setSpacing(8);
    scroll_->setWidget(content_);
    layout->addWidget(scroll_, 1);

    actions_ = new QHBoxLayout;
    actions_->setSpacing(8);
    actions_->addStretch(1);
    layout->addLayout(actions_);
}

void PosDialog::hideEvent(QHideEvent* event) {
    QDialog::hideEvent(event);
    if (event->spontaneous()) return;
    // Not every window system gives the keyboard back to the window below once a modal closes;
    // without it the next keys (a scan) would go nowhere.
    QWidget* below = parentWidget() ? parentWidget()->window() : nullptr;
    if (below && below->isVisible() && windowHandle() && QGuiApplication::focusWindow() == windowHandle())
        below->activateWindow();
}

QPushButton* PosDialog::addAction(const QString& label, ActionStyle style) {
    auto* button = new QPushButton(label, this);
    setButtonStyle(button, style);
    actions_->addWidget(button);
    return button;
}

void PosDialog::fitContent() {
    // The content column is fixed; the scroll area's width must also leave room for its bar.
    auto* scroll = static_cast<FittedScrollArea*>(scroll_);
    const int contentHeight = content_->hasHeightForWidth() ? content_->heightForWidth(contentWidth_)
                                                            : content_->sizeHint().height();
    // A steady dialog keeps the bar's room whether or not the bar shows, so its content never shifts.
    const int bar = steady_ || contentHeight > scroll->maxHeight
                        ? style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, scroll)
                        : 0;
    scroll_->setMinimumWidth(contentWidth_ + 2 * scroll_->frameWidth() + bar);
    contentLayout_->activate();
    // The scroll area does not pass its content's size changes on by itself.
    scroll_->updateGeometry();
    layout()->activate();
    // Not adjustSize(): it caps windows at two thirds of the screen.
    QSize size = sizeHint().expandedTo(minimumSizeHint());
    // A wrapped title may need more lines at the width the content sets than at its own.
    if (layout()->hasHeightForWidth()) size.setHeight(qMax(size.height(), layout()->totalHeightForWidth(size.width())));
    if (steady_) {
        // Kept taller than a later arrangement needs: the room left goes below the content.
        contentLayout_->setAlignment(Qt::AlignTop);
        size = size.expandedTo(steadySize_);
        if (isVisible() && size == steadySize_) return;
        steadySize_ = size;
        // An explicit minimum, which the layout leaves alone: a passing arrangement while the
        // dialog changes sections (a button shown before another is hidden) must not widen it.
        setMinimumSize(size);
    }
    resize(size);
    if (QWidget* parent = parentWidget()) {
        const QRect area = parent->window()->geometry();
        move(area.center() - rect().center());
    }
}

int PosDialog::exec() {
    fitContent();
    return QDialog::exec();
}
