#include "ui/common/user_text_label.h"

#include <QAbstractButton>
#include <QEvent>
#include <QPainter>
#include <QRegularExpression>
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

int UserTextLabel::textWidth() const {
    if (fit() == Fit::elide) return qCeil(QFontMetricsF(font(), this).horizontalAdvance(oneLine()));
    return naturalWidth(this, text(), font());
}

QString UserTextLabel::oneLine() const {
    QString line = text();
    line.replace(QLatin1Char('\r'), QLatin1Char(' '));
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    return line;
}

QSize UserTextLabel::sizeHint() const {
    const int width = qMin(textWidth(), fontMetrics().averageCharWidth() * preferredChars);
    const QSize extra = chrome();
    if (fit() == Fit::elide) return {width + extra.width(), fontMetrics().height() + extra.height()};
    const int height = qCeil(layOut(this, text(), font(), alignment(), width));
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
    int widest = 0;
    for (const QString& word : text().split(blanks, Qt::SkipEmptyParts))
        widest = qMax(widest, qCeil(QFontMetricsF(font(), this).horizontalAdvance(word)) + 1);
    const int cap = fontMetrics().averageCharWidth() * unbrokenChars;
    return {qMin(widest, cap) + extra.width(), fontMetrics().height() + extra.height()};
}

int UserTextLabel::heightForWidth(int width) const {
    if (fit() == Fit::elide) return sizeHint().height();
    const QSize extra = chrome();
    const int height = qCeil(layOut(this, text(), font(), alignment(), width - extra.width()));
    return qMax(height, fontMetrics().height()) + extra.height();
}

bool UserTextLabel::isElided() const {
    if (fit() != Fit::elide) return false;
    const int m = margin();
    return textWidth() > contentsRect().width() - 2 * m;
}

void UserTextLabel::syncToolTip() {
    if (isElided()) {
        setToolTip(text());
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
        const QString shown = fontMetrics().elidedText(oneLine(), Qt::ElideRight, area.width());
        painter.drawText(area, int(align | Qt::TextSingleLine), shown);
        return;
    }
    const qreal height = layOut(this, text(), font(), align, area.width());
    qreal top = area.top();
    if (align & Qt::AlignBottom)
        top = area.bottom() + 1 - height;
    else if (!(align & Qt::AlignTop))
        top = area.top() + (area.height() - height) / 2;
    // Taller than the label: the first lines show rather than the middle ones.
    top = qMax<qreal>(top, area.top());
    painter.setClipRect(area);
    layOut(this, text(), font(), align, area.width(), &painter, QPointF(area.left(), top));
}

void elideButtonText(QAbstractButton* button, const QString& text, int width) {
    button->setText(QString());
    const int room = width - button->sizeHint().width();
    QString line = text;
    line.replace(QLatin1Char('\n'), QLatin1Char(' '));
    const QString shown = button->fontMetrics().elidedText(line, Qt::ElideRight, qMax(0, room));
    button->setText(shown);
    button->setToolTip(shown == line ? QString() : text);
    button->setAccessibleName(text);
}
