/*
 * Draws a label and its icon on a rounded background, with the drawing kept in an inner Body
 * widget that the outer widget only positions. Sizing and painting both go through linesFor(), so
 * the height a layout reserves matches the lines that are painted. Text width and widget width
 * differ by the fixed paddings, icon and gap, which the size hints add and textWidthFor() takes
 * off again.
 */
#include "ui/common/status_pill.h"

#include "ui/common/material_icons.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QPainter>
#include <QTextLayout>

namespace {
constexpr int pillPadLeft = 8, pillPadRight = 11, pillPadV = 4, pillIcon = 16, pillGap = 5;
}

class StatusPill::Body : public QWidget {
  public:
    Body(const QString& label, StatusTone tone, QWidget* parent)
        : QWidget(parent), label_(label), tone_(tone) {
        // Maximum lets a layout squeeze the body below its hint but not stretch it;
        // height-for-width then asks for the taller size a second line needs.
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QStringList visibleLines() const { return linesFor(textWidthFor(width())); }

    QSize sizeHint() const override {
        const QFontMetrics metrics(textFont());
        const int text = naturalTextWidth();
        // A text 100 wide gives 8 + 16 + 5 + 100 + 11 = 140, from which textWidthFor() gets the
        // same 100 back.
        return {pillPadLeft + pillIcon + pillGap + text + pillPadRight,
                2 * pillPadV + qMax(pillIcon, metrics.lineSpacing())};
    }

    QSize minimumSizeHint() const override {
        // A long label may shrink to 40 of text, 80 in total, while a shorter one keeps its
        // natural width.
        const int text = qMin(naturalTextWidth(), 40);
        return {pillPadLeft + pillIcon + pillGap + text + pillPadRight, sizeHint().height()};
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override {
        const QFontMetrics metrics(textFont());
        // Counting at least one line keeps the height at 24 or more, and two lines with a spacing
        // of 15 give 8 + 30 = 38.
        const int lines = qMax(1, int(linesFor(textWidthFor(width)).size()));
        return 2 * pillPadV + qMax(pillIcon, int(lines * metrics.lineSpacing()));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const ToneStyle style = toneStyle(tone_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(style.background));
        // Half the height makes round ends, so 24 high gives 12; the cap of 13 keeps a two-line
        // pill from bulging.
        const qreal radius = qMin(height() / 2.0, 13.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);

        const QStringList lines = visibleLines();
        const QFontMetrics metrics(textFont());
        const int textHeight = int(lines.size() * metrics.lineSpacing());
        const int top = (height() - textHeight) / 2;
        // The icon is centred on the first line, not on the whole block, so it stays beside the
        // start of the text when the label wraps.
        const int firstLineCentre = top + metrics.lineSpacing() / 2;
        painter.drawPixmap(pillPadLeft, firstLineCentre - pillIcon / 2,
                           materialIconPixmap(QString::fromLatin1(style.icon), QColor(style.foreground),
                                              pillIcon, devicePixelRatioF()));
        painter.setFont(textFont());
        painter.setPen(QColor(style.foreground));
        const int x = pillPadLeft + pillIcon + pillGap;
        for (qsizetype i = 0; i < lines.size(); ++i) {
            // drawText() takes the baseline at this point, hence the ascent added to the top of
            // the line.
            painter.drawText(QPoint(x, top + int(i * metrics.lineSpacing()) + metrics.ascent()), lines[i]);
        }
    }

  private:
    QFont textFont() const {
        QFont font = this->font();
        font.setPixelSize(12);
        font.setWeight(QFont::DemiBold);
        return font;
    }

    // Measured as the lines are laid out, so one line at this width never wraps.
    int naturalTextWidth() const {
        QTextLayout layout(label_, textFont());
        layout.beginLayout();
        QTextLine line = layout.createLine();
        // A line sized by columns takes the whole label whatever its width, so the natural width
        // comes from the same layout engine that later wraps it.
        line.setNumColumns(int(label_.size()));
        layout.endLayout();
        return qCeil(line.naturalTextWidth()) + 2;
    }

    static int textWidthFor(int width) {
        // Never below 1, so a widget narrower than its paddings still gets a usable line width.
        return qMax(1, width - pillPadLeft - pillIcon - pillGap - pillPadRight);
    }

    QStringList linesFor(int textWidth) const {
        QTextLayout layout(label_, textFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> lines;
        // The third line is laid out only to learn that the text overflows; at most two are
        // returned.
        while (lines.size() < 3) {
            QTextLine line = layout.createLine();
            if (!line.isValid()) break;
            line.setLineWidth(textWidth);
            lines.append(line);
        }
        layout.endLayout();
        QStringList texts;
        for (qsizetype i = 0; i < lines.size() && i < 2; ++i) {
            texts.append(label_.mid(lines[i].textStart(), lines[i].textLength()).trimmed());
        }
        if (lines.size() > 2) {
            const QFontMetrics metrics(textFont());
            // Elides everything from the start of the second line to the end of the label, since
            // that line's own text would fit and show no ellipsis.
            texts[1] =
                metrics.elidedText(label_.mid(lines[1].textStart()).simplified(), Qt::ElideRight, textWidth);
        }
        return texts;
    }

    QString label_;
    StatusTone tone_;
};

StatusPill::StatusPill(const QString& label, StatusTone tone, QWidget* parent)
    : QWidget(parent), label_(label), tone_(tone), body_(new Body(label, tone, this)) {
    setSizePolicy(QSizePolicy::Maximum, QSizePolicy::Preferred);
    setAccessibleName(label);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(body_, 0, Qt::AlignLeft | Qt::AlignVCenter);
}

QStringList StatusPill::visibleLines() const {
    return body_->visibleLines();
}

QWidget* StatusPill::body() const {
    return body_;
}
