/*
 * Builds the panels, rows, chips and buttons of office pages, plus a busy bar and a gate for page
 * rebuilds. Text lines and a row's trailing widget let the mouse through, so that the row beneath
 * them gets the click. BusyBar runs its timer only while shown and copies its position from the
 * widget given to placeAbove. OfficeRebuild counts the work in progress and folds the requests
 * made meanwhile into one rebuild.
 */
#include "ui/common/management_parts.h"

#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/surface_panel.h"
#include "ui/common/user_text_label.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

namespace {

QString hexColour(QRgb rgb) {
    return QColor(rgb).name();
}

}  // namespace

OfficeSection::OfficeSection(const QString& title, QWidget* parent) : QWidget(parent) {
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 16);
    body_ = new QWidget;
    layout_ = new QVBoxLayout(body_);
    layout_->setContentsMargins(16, 16, 16, 16);
    layout_->setSpacing(8);
    title_ = new PosHeadingLabel(title, body_);
    title_->setTextFormat(Qt::PlainText);
    QFont font = title_->font();
    font.setPixelSize(22);
    font.setWeight(QFont::Normal);
    title_->setFont(font);
    layout_->addWidget(title_);
    outer->addWidget(new SurfacePanel(body_, this));
}

void OfficeSection::add(QWidget* child) {
    child->setParent(body_);
    layout_->addWidget(child);
}

OfficeRow::OfficeRow(const QString& title, const QString& subtitle, QWidget* trailing, bool tappable,
                     QWidget* parent)
    : QAbstractButton(parent), title_(title), subtitle_(subtitle), tappable_(tappable) {
    // The texts are child labels and the button's own text stays empty, so assistive tools need
    // the name set here.
    setAccessibleName(title);
    if (tappable) {
        setCursor(Qt::PointingHandCursor);
        // Makes Qt repaint the row when the pointer enters or leaves, which paintEvent needs to
        // add and remove the highlight.
        setAttribute(Qt::WA_Hover);
        setFocusPolicy(Qt::StrongFocus);
    } else {
        setFocusPolicy(Qt::NoFocus);
    }
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->setSpacing(12);
    auto* text = new QVBoxLayout;
    text->setSpacing(2);
    auto* first = officeLine(title, this);
    QFont font = first->font();
    font.setWeight(QFont::DemiBold);
    first->setFont(font);
    text->addWidget(first);
    if (!subtitle.isEmpty()) text->addWidget(officeLine(subtitle, this, true));
    layout->addLayout(text, 1);
    if (trailing) {
        trailing->setParent(this);
        // A press on the trailing widget lands on the row, so a button passed here shows but
        // cannot be clicked with the mouse.
        trailing->setAttribute(Qt::WA_TransparentForMouseEvents);
        layout->addWidget(trailing, 0, Qt::AlignVCenter);
    }
}

void OfficeRow::paintEvent(QPaintEvent*) {
    // Only the highlight is drawn here; the labels are children and paint themselves over it.
    if (!tappable_ || (!underMouse() && !isDown() && !hasFocus())) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(PosColors::neutralFill));
    painter.drawRoundedRect(rect(), 8, 8);
    if (hasFocus()) paintFocusRing(painter, rect(), 8);
}

QPushButton* officeChip(const QString& label, bool selected, QWidget* parent) {
    auto* chip = new QPushButton(label, parent);
    chip->setCheckable(true);
    chip->setChecked(selected);
    chip->setAutoDefault(false);
    chip->setCursor(Qt::PointingHandCursor);
    chip->setStyleSheet(QStringLiteral("QPushButton { min-height: 34px; padding: 0 14px; border-radius: 8px; "
                                       "color: %1; font-weight: 500; }"
                                       "QPushButton:checked { background: %2; border-color: %3; color: %3; }"
                                       "QPushButton:checked:focus { background: #CFE5D8; }")
                            .arg(hexColour(PosColors::onSurface), hexColour(PosColors::softTint),
                                 hexColour(PosColors::primary)));
    const auto mark = [chip](bool on) {
        chip->setIcon(on ? materialIconImage(u"check", QColor(PosColors::primary), 18) : QIcon());
    };
    // The toggled signal fires only on a change, so the starting state needs its own call.
    mark(selected);
    QObject::connect(chip, &QPushButton::toggled, chip, mark);
    return chip;
}

QWidget* officeButtonRow(const QList<QWidget*>& buttons, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    for (QWidget* button : buttons) layout->addWidget(button);
    layout->addStretch(1);
    return row;
}

QLabel* officeLine(const QString& text, QWidget* parent, bool muted) {
    auto* label = new UserTextLabel(text, UserTextLabel::Fit::wrap, parent);
    label->setAttribute(Qt::WA_TransparentForMouseEvents);
    // A style sheet rather than the palette: labels inside a tappable row take the row's colours.
    if (muted) label->setStyleSheet(QStringLiteral("color: %1;").arg(hexColour(PosColors::muted)));
    return label;
}

QPushButton* officeButton(const QString& label, const char* variant, QWidget* parent) {
    auto* button = new QPushButton(label, parent);
    button->setProperty("variant", QString::fromLatin1(variant));
    // Push buttons in a dialog are auto-default, and Enter could then press this one.
    button->setAutoDefault(false);
    button->setCursor(Qt::PointingHandCursor);
    return button;
}

namespace {

constexpr int framesPerSweep = 90;

}  // namespace

BusyBar::BusyBar(QWidget* parent) : QProgressBar(parent) {
    setRange(0, 0);
    setTextVisible(false);
    setFixedHeight(6);
    // Qt erases nothing before painting, so paintEvent has to cover the whole rectangle, which its
    // first fill does.
    setAttribute(Qt::WA_OpaquePaintEvent);
    frames_.setInterval(16);
    connect(&frames_, &QTimer::timeout, this, [this] {
        // One sweep is 90 steps of 16 ms, about 1.4 seconds, and then phase_ wraps to 0.
        phase_ = (phase_ + 1) % framesPerSweep;
        update();
    });
}

void BusyBar::placeAbove(QWidget* below) {
    below_ = below;
    below->installEventFilter(this);
    follow();
}

bool BusyBar::eventFilter(QObject* watched, QEvent* event) {
    if (watched == below_ && (event->type() == QEvent::Move || event->type() == QEvent::Resize)) follow();
    return QProgressBar::eventFilter(watched, event);
}

// With below_ at y 50 and the bar 6 high, the top lands at 50 - 6 - 2 = 42.
void BusyBar::follow() {
    // Two pixels above the widget below, inside the spacing of the layout that places it.
    setGeometry(below_->x(), below_->y() - height() - 2, below_->width(), height());
    raise();
}

void BusyBar::showEvent(QShowEvent* event) {
    QProgressBar::showEvent(event);
    phase_ = 0;
    frames_.start();
}

void BusyBar::hideEvent(QHideEvent* event) {
    frames_.stop();
    QProgressBar::hideEvent(event);
}

void BusyBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColor(PosColors::softTint));
    // The segment, a third of the track, enters at the left and leaves at the right.
    const int segment = std::max(1, width() / 3);
    // At width 300 the segment is 100 wide: phase 0 puts left at -100, phase 45 at 100 and phase
    // 89 at 295, so it slides in from outside and has almost left when the phase wraps.
    const int left = -segment + (width() + segment) * phase_ / framesPerSweep;
    painter.fillRect(QRect(left, 0, segment, height()), QColor(PosColors::primary));
}

void OfficeRebuild::request() {
    if (depth_ > 0)
        dirty_ = true;
    else
        rebuild_();
}

bool OfficeRebuild::nested(QObject* owner, const std::function<void()>& work) {
    QPointer<QObject> guard(owner);
    ++depth_;
    work();
    // No member is touched once the owner is gone, because this object may be part of it and
    // destroyed with it.
    if (!guard) return false;
    // Only the outermost call rebuilds: with one call inside another and three requests, depth_
    // goes 2, 1, 0 and rebuild_ runs once.
    if (--depth_ == 0 && dirty_) {
        // Cleared first, so that a nested() call made by rebuild_ does not find the old mark and
        // rebuild again.
        dirty_ = false;
        rebuild_();
    }
    return true;
}
