#include "ui/common/user_text_label.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTextLayout>
#include <QtMath>

namespace {

// QTextLayout breaks lines only at the line separator.
QString laidOutText(QString text) {
    text.replace(QStringLiteral("\r\n"), QString(QChar::LineSeparator));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

// Lays text out at width; answers its height. Paints it when painter is given.
qreal layOut(const QWidget* label, const QString& text, const QFont& font, Qt::Alignment alignment, qreal width,
             QPainter* painter = nullptr, QPointF origin = {}) {
    QTextLayout layout(laidOutText(text), font, label);
    QTextOption option(alignment & Qt::AlignHorizontal_Mask);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(qMax<qreal>(1, width));
        line.setPosition(QPointF(0, height));
        height += line.height();
    }
    layout.endLayout();
    if (painter) layout.draw(painter, origin);
    return height;
}

// The widest line as typed, measured as it is laid out, so that this width never wraps it.
int naturalWidth(const QWidget* label, const QString& text, const QFont& font) {
    QTextLayout layout(laidOutText(text), font, label);
    QTextOption option;
    option.setWrapMode(QTextOption::ManualWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal widest = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(QWIDGETSIZE_MAX);
        widest = qMax(widest, line.naturalTextWidth());
    }
    layout.endLayout();
    return qCeil(widest);
}

// The start of text that can fill lines of width: no glyph is narrower than a quarter of the
// average one (zero-width marks aside), so what lies past it could never be shown there. Cut
// texts end with an ellipsis. The cost of what follows is then bounded by the room, however long
// the text.
qsizetype shownRoom(const QFontMetricsF& metrics, qreal width, qreal lines) {
    const qreal narrowest = qMax<qreal>(1, metrics.averageCharWidth() / 4);
    const qreal perLine = qCeil(qMax<qreal>(1, width) / narrowest) + 1;
    return qsizetype(qMin<qreal>(perLine * qMax<qreal>(1, qCeil(lines)), 1e9));
}

QString shownPrefix(const QString& text, const QFontMetricsF& metrics, qreal width, qreal lines) {
    const qsizetype room = shownRoom(metrics, width, lines);
    if (text.size() <= room) return text;
    return text.left(room) + QChar(0x2026);
}

// A tooltip holds what a few lines as wide as the screen show.
QString toolTipPart(const QString& text, const QWidget* widget) {
    const QScreen* display = widget->screen();
    return shownPrefix(text, QFontMetricsF(widget->font()), display ? display->geometry().width() : 3840, 8);
}

QString oneLineOf(QString text) {
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return text;
}

}  // namespace

UserTextLabel::UserTextLabel(const QString& text, Fit fit, QWidget* parent) : QLabel(text, parent) {
    setTextFormat(Qt::PlainText);
    setWordWrap(fit == Fit::wrap);
    syncToolTip();
}

void UserTextLabel::setFit(Fit fit) {
    setWordWrap(fit == Fit::wrap);
    syncToolTip();
}

void UserTextLabel::setText(const QString& text) {
    QLabel::setText(text);
    syncToolTip();
}

QSize UserTextLabel::chrome() const {
    const int m = margin();
    return size() - contentsRect().size() + QSize(2 * m, 2 * m);
}

int UserTextLabel::preferredWidth() const {
    return fontMetrics().averageCharWidth() * preferredChars;
}

// Measured only as far as the label could ever need: its own width or the width it asks for.
int UserTextLabel::textWidth() const {
    const int room = qMax(preferredWidth(), contentsRect().width());
    if (fit() == Fit::elide) return qCeil(QFontMetricsF(font(), this).horizontalAdvance(oneLine(room)));
    return naturalWidth(this, shown(room), font());
}

QString UserTextLabel::shown(qreal width) const {
    const QFontMetricsF metrics(font(), this);
    if (fit() == Fit::elide) return shownPrefix(text(), metrics, width, 1);
    // A wrapped label never shows more lines than a screen holds.
    const QScreen* display = screen();
    const int height = display ? display->geometry().height() : 2160;
    return shownPrefix(text(), metrics, width, height / qMax<qreal>(1, metrics.lineSpacing()));
}

QString UserTextLabel::oneLine(qreal width) const {
    return oneLineOf(shown(width));
}

QSize UserTextLabel::sizeHint() const {
    const int width = qMin(textWidth(), preferredWidth());
    const QSize extra = chrome();
    if (fit() == Fit::elide) return {width + extra.width(), fontMetrics().height() + extra.height()};
    const int height = qCeil(layOut(this, shown(width), font(), alignment(), width));
    return {width + extra.width(), qMax(height, fontMetrics().height()) + extra.height()};
}

QSize UserTextLabel::minimumSizeHint() const {
    const QSize extra = chrome();
    if (fit() == Fit::elide) {
        // A few characters, so a layout can give the label what is left.
        const int few = fontMetrics().horizontalAdvance(QStringLiteral("MMMM…"));
        return {qMin(textWidth(), few) + extra.width(), fontMetrics().height() + extra.height()};
    }
    // Ordinary words (a figure, a short name) stay whole; only a run longer than that may break.
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    const int cap = fontMetrics().averageCharWidth() * unbrokenChars;
    int widest = 0;
    for (const QString& word : shown(preferredWidth()).split(blanks, Qt::SkipEmptyParts))
        widest = qMax(widest, qCeil(QFontMetricsF(font(), this).horizontalAdvance(word)) + 1);
    return {qMin(widest, cap) + extra.width(), fontMetrics().height() + extra.height()};
}

int UserTextLabel::heightForWidth(int width) const {
    if (fit() == Fit::elide) return sizeHint().height();
    const QSize extra = chrome();
    const int height =
        qCeil(layOut(this, shown(width - extra.width()), font(), alignment(), width - extra.width()));
    return qMax(height, fontMetrics().height()) + extra.height();
}

bool UserTextLabel::isElided() const {
    if (fit() != Fit::elide) return false;
    const int m = margin();
    return textWidth() > contentsRect().width() - 2 * m;
}

void UserTextLabel::syncToolTip() {
    if (isElided()) {
        setToolTip(toolTipPart(text(), this));
        ownToolTip_ = true;
    } else if (ownToolTip_) {
        setToolTip(QString());
        ownToolTip_ = false;
    }
}

bool UserTextLabel::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) syncToolTip();
    return QLabel::event(event);
}

void UserTextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    syncToolTip();
}

void UserTextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange) syncToolTip();
}

void UserTextLabel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    drawFrame(&painter);
    const int m = margin();
    const QRect area = contentsRect().adjusted(m, m, -m, -m);
    painter.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, foregroundRole()));
    painter.setFont(font());
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), alignment());
    if (fit() == Fit::elide) {
        const QString line = fontMetrics().elidedText(oneLine(area.width()), Qt::ElideRight, area.width());
        painter.drawText(area, int(align | Qt::TextSingleLine), line);
        return;
    }
    const QString part = shown(area.width());
    const qreal height = layOut(this, part, font(), align, area.width());
    qreal top = area.top();
    if (align & Qt::AlignBottom)
        top = area.bottom() + 1 - height;
    else if (!(align & Qt::AlignTop))
        top = area.top() + (area.height() - height) / 2;
    // Taller than the label: the first lines show rather than the middle ones.
    top = qMax<qreal>(top, area.top());
    painter.setClipRect(area);
    layOut(this, part, font(), align, area.width(), &painter, QPointF(area.left(), top));
}

void elideButtonText(QAbstractButton* button, const QString& text, int width) {
    button->setText(QString());
    const int room = width - button->sizeHint().width();
    const QFontMetricsF metrics(button->font());
    const bool cut = text.size() > shownRoom(metrics, qMax(0, room), 1);
    const QString line = oneLineOf(shownPrefix(text, metrics, qMax(0, room), 1));
    const QString shown = button->fontMetrics().elidedText(line, Qt::ElideRight, qMax(0, room));
    button->setText(shown);
    button->setToolTip(shown == line && !cut ? QString() : toolTipPart(text, button));
    button->setAccessibleName(text);
}
