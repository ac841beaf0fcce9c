#include "ui/common/design.h"

#include "ui/common/format.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QEvent>
#include <QFile>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QHash>
#include <QLineEdit>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPropertyAnimation>
#include <QProxyStyle>
#include <QRegularExpression>
#include <QStyleFactory>
#include <QTextLayout>
#include <QToolButton>
#include <QVBoxLayout>

static void initUiAssets() {
    // Outside any namespace, as the resource initialiser requires.
    Q_INIT_RESOURCE(pdv_ui_assets);
}

namespace {

QString hex(QRgb rgb) {
    return QColor(rgb).name();
}

// ---- Icon font --------------------------------------------------------------------------

struct IconFont {
    QString family;
    QHash<QString, char32_t> codepoints;
};

const IconFont& iconFont() {
    static const IconFont font = [] {
        initUiAssets();
        IconFont loaded;
        const int id = QFontDatabase::addApplicationFont(QStringLiteral(":/pdv/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        if (!families.isEmpty()) loaded.family = families.first();
        QFile list(QStringLiteral(":/pdv/material-icons-codepoints.scss"));
        if (list.open(QIODevice::ReadOnly)) {
            static const QRegularExpression entry(
                QStringLiteral("^\\s*\"([a-z0-9_]+)\":\\s*([0-9a-f]+),?\\s*$"));
            for (const QByteArray& line : list.readAll().split('\n')) {
                const QRegularExpressionMatch match = entry.match(QString::fromLatin1(line));
                if (match.hasMatch())
                    loaded.codepoints.insert(match.captured(1), match.captured(2).toUInt(nullptr, 16));
            }
        }
        return loaded;
    }();
    return font;
}

// ---- Accessibility: headings ------------------------------------------------------------

QAccessibleInterface* headingFactory(const QString& className, QObject* object) {
    if (className == QLatin1String("PosHeadingLabel")) {
        auto* heading = static_cast<PosHeadingLabel*>(object);
        return new QAccessibleWidget(heading, QAccessible::Heading, heading->text());
    }
    return nullptr;
}

void ensureHeadingFactory() {
    static const bool installed = [] {
        QAccessible::installFactory(headingFactory);
        return true;
    }();
    Q_UNUSED(installed);
}

void applyTextStyle(QWidget* widget, const PosTextStyle& style) {
    QFont font = widget->font();
    if (style.pixelSize) font.setPixelSize(*style.pixelSize);
    if (style.weight) font.setWeight(*style.weight);
    widget->setFont(font);
    if (style.color) {
        QPalette palette = widget->palette();
        palette.setColor(QPalette::WindowText, *style.color);
        palette.setColor(QPalette::Text, *style.color);
        palette.setColor(QPalette::ButtonText, *style.color);  // children of buttons read this one
        widget->setPalette(palette);
    }
}

QString styleSheetText() {
    QString css = QStringLiteral(R"(
QMainWindow, QDialog { background: @surface; }
QToolTip { background: #1E2925; color: #FFFFFF; border: none; padding: 5px 8px; border-radius: 6px; }

QPushButton {
    min-height: 44px; padding: 0 18px; border-radius: 10px;
    border: 1px solid @outline; background: @surface; color: @primary; font-weight: 600;
}
QPushButton:hover { background: #F1F6F3; }
QPushButton:pressed { background: @softTint; }
QPushButton:focus { border-color: @primary; }
QPushButton:disabled { color: #97A69F; border-color: @border; background: #F6F8F7; }
QPushButton[variant="filled"] { background: @primary; border-color: @primary; color: #FFFFFF; }
QPushButton[variant="filled"]:hover { background: #1A6F58; border-color: #1A6F58; }
QPushButton[variant="filled"]:pressed { background: #0F4A3A; }
QPushButton[variant="filled"]:focus { border-color: #0B3A2D; }
QPushButton[variant="destructive"] { background: @error; border-color: @error; color: #FFFFFF; }
QPushButton[variant="destructive"]:hover { background: #AE3A36; border-color: #AE3A36; }
QPushButton[variant="destructive"]:pressed { background: #842623; }
QPushButton[variant="destructive"]:focus { border-color: #5E1B19; }
QPushButton[variant="filled"]:disabled, QPushButton[variant="destructive"]:disabled {
    background: #CBD5D0; border-color: #CBD5D0; color: #F6F8F7;
}
QPushButton[variant="tonal"] { background: @softTint; border-color: @softTint; }
QPushButton[variant="tonal"]:hover { background: #D8EBE0; }
QPushButton[variant="text"] { background: transparent; border-color: transparent; padding: 0 14px; }
QPushButton[variant="text"]:hover { background: #EEF5F1; }
QPushButton[variant="text"]:pressed { background: @softTint; }
QPushButton[variant="text"]:focus { border-color: @outline; }
QPushButton[variant="text"]:disabled { background: transparent; border-color: transparent; }

QToolButton { min-height: 44px; min-width: 44px; border-radius: 10px; border: none; background: transparent; color: @primary; }
QToolButton:hover { background: #EEF5F1; }
QToolButton:pressed { background: @softTint; }
QToolButton:disabled { color: #A7B5AE; }
QuantityStepper QToolButton, QToolButton[variant="quantity"] { border-radius: 22px; }

QLineEdit, QPlainTextEdit, QTextEdit, QSpinBox, QDateEdit {
    background: #F4F7F5; border: 1px solid @outline; border-radius: 8px; padding: 9px 11px;
    selection-background-color: @primary; selection-color: #FFFFFF; color: @onSurface;
}
QLineEdit:focus, QPlainTextEdit:focus, QTextEdit:focus, QSpinBox:focus, QDateEdit:focus {
    border: 2px solid @primary; padding: 8px 10px;
}
QComboBox QAbstractItemView {
    background: @surface; border: 1px solid @border; padding: 4px; outline: 0;
    selection-background-color: @softTint; selection-color: @primary;
}
PosField QLineEdit {
    background: transparent; border: none; padding: 0; min-height: 24px; border-radius: 0;
}
PosField QLineEdit:focus { border: none; padding: 0; }

QMenu { background: @surface; border: 1px solid @border; padding: 4px; }
QMenu::item { padding: 9px 18px; border-radius: 6px; }
QMenu::item:selected { background: @softTint; color: @primary; }

QScrollBar:vertical { background: transparent; width: 10px; margin: 2px; }
QScrollBar:horizontal { background: transparent; height: 10px; margin: 2px; }
QScrollBar::handle:vertical { background: #C4D0CA; border-radius: 3px; min-height: 32px; }
QScrollBar::handle:horizontal { background: #C4D0CA; border-radius: 3px; min-width: 32px; }
QScrollBar::handle:hover { background: #9FB0A8; }
QScrollBar::add-line, QScrollBar::sub-line { width: 0; height: 0; }
QScrollBar::add-page, QScrollBar::sub-page { background: none; }
QScrollArea { background: transparent; border: none; }
QScrollArea > QWidget > QWidget { background: transparent; }

QCheckBox, QRadioButton { spacing: 8px; min-height: 32px; }
)");
    const std::pair<const char*, QRgb> colours[] = {
        {"@primary", PosColors::primary}, {"@softTint", PosColors::softTint},
        {"@muted", PosColors::muted},     {"@error", PosColors::error},
        {"@surface", PosColors::surface}, {"@border", PosColors::border},
        {"@outline", PosColors::outline}, {"@onSurface", PosColors::onSurface},
    };
    for (const auto& [name, rgb] : colours) css.replace(QLatin1String(name), hex(rgb));
    return css;
}

// Fusion, with the drop-down arrows drawn from the icon font.
class PosStyle : public QProxyStyle {
  public:
    explicit PosStyle(QStyle* base) : QProxyStyle(base) {}

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        if (element == PE_IndicatorArrowDown && qobject_cast<const QComboBox*>(widget)) {
            const bool enabled = option->state & State_Enabled;
            const QColor colour = enabled ? QColor(PosColors::muted) : QColor(0xFFA7B5AE);
            // The sheet's arrow box is smaller than a legible glyph; the glyph centres on it.
            const QRect arrow(option->rect.center() - QPoint(11, 11), QSize(22, 22));
            painter->save();
            painter->setFont(materialIconFont(22));
            painter->setPen(colour);
            painter->drawText(arrow, Qt::AlignCenter, materialIcon(u"expand_more"));
            painter->restore();
            return;
        }
        QProxyStyle::drawPrimitive(element, option, painter, widget);
    }

    // Drop-downs are drawn here rather than by the sheet, which cannot draw their arrow
    // without an image file: a filled, outlined box like the text inputs, with a chevron.
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget) const override {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (control != CC_ComboBox || !combo) {
            QProxyStyle::drawComplexControl(control, option, painter, widget);
            return;
        }
        const bool enabled = option->state & State_Enabled;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        if (combo->frame) {
            const bool focused = option->state & State_HasFocus;
            const qreal width = focused ? 2 : 1;
            painter->setPen(QPen(focused ? QColor(PosColors::primary) : QColor(PosColors::outline), width));
            painter->setBrush(enabled ? QColor(0xFFF4F7F5) : QColor(PosColors::background));
            painter->drawRoundedRect(
                QRectF(option->rect).adjusted(width / 2, width / 2, -width / 2, -width / 2), 8, 8);
        }
        const QRect part = subControlRect(control, option, SC_ComboBoxArrow, widget);
        painter->setFont(materialIconFont(22));
        painter->setPen(enabled ? QColor(PosColors::muted) : QColor(0xFFA7B5AE));
        painter->drawText(QRect(part.center() - QPoint(11, 11), QSize(22, 22)), Qt::AlignCenter,
                          materialIcon(u"expand_more"));
        painter->restore();
    }

    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget) const override {
        const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
        if (control != CC_ComboBox || !combo)
            return QProxyStyle::subControlRect(control, option, part, widget);
        const QRect box = option->rect;
        const int pad = combo->frame ? 12 : 0;
        switch (part) {
            case SC_ComboBoxArrow:
                return QRect(box.right() - pad - 24, box.top(), 28, box.height());
            case SC_ComboBoxEditField:
                return box.adjusted(pad, 0, -(pad + 30), 0);
            case SC_ComboBoxFrame:
                return box;
            default:
                return QProxyStyle::subControlRect(control, option, part, widget);
        }
    }

    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        QSize result = QProxyStyle::sizeFromContents(type, option, size, widget);
        if (type == CT_ComboBox) {
            const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option);
            const bool frame = combo && combo->frame;
            result = QSize(size.width() + (frame ? 54 : 30), qMax(size.height() + 4, frame ? 44 : 24));
        }
        return result;
    }
};

}  // namespace

// ---- Theme ------------------------------------------------------------------------------

PosTheme buildPosTheme() {
    PosTheme theme;
    theme.styleName = QStringLiteral("Fusion");

    QPalette& p = theme.palette;
    const QColor surface(PosColors::surface), onSurface(PosColors::onSurface), primary(PosColors::primary);
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        p.setColor(group, QPalette::Window, surface);
        p.setColor(group, QPalette::WindowText, onSurface);
        p.setColor(group, QPalette::Base, surface);
        p.setColor(group, QPalette::AlternateBase, QColor(PosColors::background));
        p.setColor(group, QPalette::Text, onSurface);
        p.setColor(group, QPalette::Button, surface);
        p.setColor(group, QPalette::ButtonText, onSurface);
        p.setColor(group, QPalette::BrightText, QColor(PosColors::error));
        p.setColor(group, QPalette::Highlight, primary);
        p.setColor(group, QPalette::HighlightedText, surface);
        p.setColor(group, QPalette::Link, primary);
        p.setColor(group, QPalette::PlaceholderText, QColor(0xFF7C8C85));
        p.setColor(group, QPalette::ToolTipBase, QColor(0xFF1E2925));
        p.setColor(group, QPalette::ToolTipText, surface);
        p.setColor(group, QPalette::Light, surface);
        p.setColor(group, QPalette::Midlight, QColor(PosColors::background));
        p.setColor(group, QPalette::Mid, QColor(PosColors::border));
        p.setColor(group, QPalette::Dark, QColor(PosColors::outline));
        p.setColor(group, QPalette::Shadow, QColor(0xFF8C9A93));
    }
    p.setColor(QPalette::Disabled, QPalette::Window, surface);
    p.setColor(QPalette::Disabled, QPalette::Base, QColor(PosColors::background));
    p.setColor(QPalette::Disabled, QPalette::Button, QColor(PosColors::background));
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        p.setColor(QPalette::Disabled, role, QColor(0xFF97A69F));
    }
    p.setColor(QPalette::Disabled, QPalette::Highlight, QColor(0xFFB7C5BE));

    // Segoe UI where it exists; elsewhere a free family with tabular figures by default.
    theme.font.setFamilies({QStringLiteral("Segoe UI"), QStringLiteral("Roboto"), QStringLiteral("Inter"),
                            QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")});
    theme.font.setPixelSize(14);
    theme.font.setHintingPreference(QFont::PreferNoHinting);

    theme.styleSheet = styleSheetText();
    return theme;
}

void installPosTheme(QApplication& app) {
    const PosTheme theme = buildPosTheme();
    QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    materialIconFamily();
    if (QStyle* style = QStyleFactory::create(theme.styleName)) app.setStyle(new PosStyle(style));
    app.setPalette(theme.palette);
    app.setFont(theme.font);
    app.setStyleSheet(theme.styleSheet);
}

// ---- Icons ------------------------------------------------------------------------------

QString materialIconFamily() {
    return iconFont().family;
}

QFont materialIconFont(qreal pixelSize) {
    QFont font(materialIconFamily());
    font.setPixelSize(qMax(1, qRound(pixelSize)));
    font.setStyleStrategy(QFont::NoFontMerging);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

QString materialIcon(QStringView name) {
    const auto found = iconFont().codepoints.constFind(name.toString());
    if (found == iconFont().codepoints.constEnd()) return {};
    const char32_t codepoint = *found;
    return QString::fromUcs4(&codepoint, 1);
}

QPixmap materialIconPixmap(QStringView name, const QColor& color, int pixelSize, qreal devicePixelRatio) {
    QPixmap pixmap(QSize(pixelSize, pixelSize) * devicePixelRatio);
    pixmap.setDevicePixelRatio(devicePixelRatio);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::TextAntialiasing);
    painter.setFont(materialIconFont(pixelSize));
    painter.setPen(color);
    painter.drawText(QRectF(0, 0, pixelSize, pixelSize), Qt::AlignCenter, materialIcon(name));
    return pixmap;
}

QIcon materialIconImage(QStringView name, const QColor& color, int pixelSize) {
    QIcon icon;
    for (qreal ratio : {1.0, 2.0}) icon.addPixmap(materialIconPixmap(name, color, pixelSize, ratio));
    return icon;
}

// ---- Viewport rules ---------------------------------------------------------------------

PosViewport PosViewport::of(const QWidget* context) {
    if (!context) return PosViewport(QSize(1280, 720));
    return PosViewport(windowOf(context)->size());
}

QWidget* PosViewport::windowOf(const QWidget* context) {
    QWidget* top = context->window();
    while (qobject_cast<QDialog*>(top) && top->parentWidget()) top = top->parentWidget()->window();
    return top;
}

std::optional<QMargins> PosViewport::posDialogInsets() const {
    if (!compactChrome()) return std::nullopt;
    return QMargins(compactDialogInset, compactDialogInset, compactDialogInset, compactDialogInset);
}

// ---- Status tones -----------------------------------------------------------------------

ToneStyle toneStyle(StatusTone tone) {
    switch (tone) {
        case StatusTone::neutral:
            return {PosColors::neutralFill, PosColors::muted, "radio_button_unchecked"};
        case StatusTone::good:
            return {PosColors::softTint, PosColors::primary, "check_circle_outline"};
        case StatusTone::caution:
            return {PosColors::cautionFill, PosColors::caution, "schedule"};
        case StatusTone::bad:
            return {PosColors::badFill, PosColors::error, "error_outline"};
    }
    return {PosColors::neutralFill, PosColors::muted, "radio_button_unchecked"};
}

// ---- PosHeadingLabel --------------------------------------------------------------------

PosHeadingLabel::PosHeadingLabel(const QString& text, QWidget* parent) : QLabel(text, parent) {
    ensureHeadingFactory();
    setTextFormat(Qt::PlainText);
    setAccessibleName(text);
}

// ---- SurfacePanel -----------------------------------------------------------------------

SurfacePanel::SurfacePanel(QWidget* child, QWidget* parent) : QFrame(parent), child_(child) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(1, 1, 1, 1);
    layout->setSpacing(0);
    if (child_) layout->addWidget(child_);
}

void SurfacePanel::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(PosColors::border), 1));
    painter.setBrush(QColor(PosColors::surface));
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 12, 12);
}

// ---- PageHeading ------------------------------------------------------------------------

PageHeading::PageHeading(const QString& title, QWidget* trailing, QWidget* parent)
    : QWidget(parent), title_(new PosHeadingLabel(title, this)), trailing_(trailing) {
    title_->setObjectName(QStringLiteral("page-heading-title"));
    title_->setAccessibleName(title);
    title_->setWordWrap(true);
    title_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);
    layout->addWidget(title_, 1);
    if (trailing_) layout->addWidget(trailing_, 0, Qt::AlignVCenter);
    applyViewport();
}

bool PageHeading::event(QEvent* event) {
    if (event->type() == QEvent::Show || event->type() == QEvent::ParentChange) followWindow();
    return QWidget::event(event);
}

bool PageHeading::eventFilter(QObject* watched, QEvent* event) {
    if (watched == watchedWindow_ && event->type() == QEvent::Resize) applyViewport();
    return QWidget::eventFilter(watched, event);
}

void PageHeading::followWindow() {
    QWidget* top = PosViewport::windowOf(this);
    if (top != watchedWindow_) {
        if (watchedWindow_) watchedWindow_->removeEventFilter(this);
        watchedWindow_ = top;
        if (top != this) top->installEventFilter(this);
    }
    applyViewport();
}

void PageHeading::applyViewport() {
    compact_ = PosViewport::of(this).compactChrome();
    QFont font = title_->font();
    font.setPixelSize(compact_ ? 22 : 28);
    font.setWeight(QFont::DemiBold);
    title_->setFont(font);
}

// ---- StatusPill -------------------------------------------------------------------------

namespace {
constexpr int pillPadLeft = 8, pillPadRight = 11, pillPadV = 4, pillIcon = 16, pillGap = 5;
}

class StatusPill::Body : public QWidget {
  public:
    Body(const QString& label, StatusTone tone, QWidget* parent)
        : QWidget(parent), label_(label), tone_(tone) {
        QSizePolicy policy(QSizePolicy::Maximum, QSizePolicy::Maximum);
        policy.setHeightForWidth(true);
        setSizePolicy(policy);
    }

    QStringList visibleLines() const { return linesFor(textWidthFor(width())); }

    QSize sizeHint() const override {
        const QFontMetrics metrics(textFont());
        const int text = naturalTextWidth();
        return {pillPadLeft + pillIcon + pillGap + text + pillPadRight,
                2 * pillPadV + qMax(pillIcon, metrics.lineSpacing())};
    }

    QSize minimumSizeHint() const override {
        const int text = qMin(naturalTextWidth(), 40);
        return {pillPadLeft + pillIcon + pillGap + text + pillPadRight, sizeHint().height()};
    }

    bool hasHeightForWidth() const override { return true; }

    int heightForWidth(int width) const override {
        const QFontMetrics metrics(textFont());
        const int lines = qMax<int>(1, linesFor(textWidthFor(width)).size());
        return 2 * pillPadV + qMax(pillIcon, int(lines * metrics.lineSpacing()));
    }

  protected:
    void paintEvent(QPaintEvent*) override {
        const ToneStyle style = toneStyle(tone_);
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(style.background));
        const qreal radius = qMin(height() / 2.0, 13.0);
        painter.drawRoundedRect(QRectF(rect()), radius, radius);

        const QStringList lines = visibleLines();
        const QFontMetrics metrics(textFont());
        const int textHeight = int(lines.size() * metrics.lineSpacing());
        const int top = (height() - textHeight) / 2;
        const int firstLineCentre = top + metrics.lineSpacing() / 2;
        painter.drawPixmap(pillPadLeft, firstLineCentre - pillIcon / 2,
                           materialIconPixmap(QString::fromLatin1(style.icon), QColor(style.foreground),
                                              pillIcon, devicePixelRatioF()));
        painter.setFont(textFont());
        painter.setPen(QColor(style.foreground));
        const int x = pillPadLeft + pillIcon + pillGap;
        for (qsizetype i = 0; i < lines.size(); ++i) {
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
        line.setNumColumns(int(label_.size()));
        layout.endLayout();
        return qCeil(line.naturalTextWidth()) + 2;
    }

    static int textWidthFor(int width) {
        return qMax(1, width - pillPadLeft - pillIcon - pillGap - pillPadRight);
    }

    QStringList linesFor(int textWidth) const {
        QTextLayout layout(label_, textFont());
        QTextOption option;
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> lines;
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

// ---- EmptyState -------------------------------------------------------------------------

EmptyState::EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* parent)
    : QScrollArea(parent) {
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    auto* content = new QWidget;
    auto* outer = new QVBoxLayout(content);
    outer->setContentsMargins(24, 24, 24, 24);
    outer->addStretch(1);
    auto* row = new QHBoxLayout;
    row->addStretch(1);
    // A column of readable width, centred both ways.
    auto* column = new QWidget(content);
    column->setMaximumWidth(400);
    column->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    auto* layout = new QVBoxLayout(column);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto* tile = new QLabel(column);
    tile->setObjectName(QStringLiteral("empty-state-icon"));
    tile->setFixedSize(60, 60);
    tile->setAlignment(Qt::AlignCenter);
    tile->setPixmap(materialIconPixmap(icon, QColor(PosColors::muted), 30, qApp->devicePixelRatio()));
    tile->setStyleSheet(
        QStringLiteral("background: %1; border-radius: 18px;").arg(hex(PosColors::neutralFill)));
    layout->addWidget(tile, 0, Qt::AlignHCenter);
    layout->addSpacing(16);

    title_ = new QLabel(title, column);
    title_->setObjectName(QStringLiteral("empty-state-title"));
    title_->setTextFormat(Qt::PlainText);
    title_->setAlignment(Qt::AlignCenter);
    title_->setWordWrap(true);
    applyTextStyle(title_, {.pixelSize = 17, .weight = QFont::DemiBold});
    layout->addWidget(title_);

    if (!message.isEmpty()) {
        layout->addSpacing(6);
        message_ = new QLabel(message, column);
        message_->setObjectName(QStringLiteral("empty-state-message"));
        message_->setTextFormat(Qt::PlainText);
        message_->setAlignment(Qt::AlignCenter);
        message_->setWordWrap(true);
        applyTextStyle(message_, {.color = QColor(PosColors::muted)});
        layout->addWidget(message_);
    }
    row->addWidget(column, 100);
    row->addStretch(1);
    outer->addLayout(row);
    outer->addStretch(1);
    setWidget(content);
}

// ---- MoneyText --------------------------------------------------------------------------

MoneyText::MoneyText(qint64 cents, const PosTextStyle& style, QWidget* parent)
    : QLabel(money(cents), parent), cents_(cents) {
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    applyTextStyle(this, style);
}

// ---- Money input filter -----------------------------------------------------------------

QValidator::State MoneyInputValidator::validate(QString& input, int&) const {
    // [0-9] rather than \d: \d also matches other scripts' digits here.
    static const QRegularExpression editable(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{0,9}([,.][0-9]{0,2})?")));
    return editable.match(input).hasMatch() ? Acceptable : Invalid;
}

// ---- PosField ---------------------------------------------------------------------------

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
        const QColor line = error     ? QColor(PosColors::error)
                            : focused ? QColor(PosColors::primary)
                                      : QColor(PosColors::outline);
        const qreal width = strong ? 2 : 1;
        painter.setPen(QPen(line, width));
        painter.setBrush(isEnabled() ? QColor(0xFFF4F7F5) : QColor(PosColors::background));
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
        setErrorText(errorText());
    }
    return QWidget::eventFilter(watched, event);
}

// ---- MoneyField -------------------------------------------------------------------------

MoneyField::MoneyField(const QString& label, std::function<void(const QString&)> onChanged, bool autofocus,
                       std::function<void(const QString&)> onSubmitted, QWidget* trailing, QWidget* parent)
    : PosField(label, new QLineEdit, parent), autofocus_(autofocus) {
    QLineEdit* edit = lineEdit();
    edit->setValidator(new MoneyInputValidator(edit));
    edit->setPlaceholderText(QStringLiteral("0,00"));
    edit->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setPrefix(QStringLiteral("R$ "));
    setTrailing(trailing);
    if (onChanged)
        connect(edit, &QLineEdit::textEdited, this, [onChanged](const QString& text) { onChanged(text); });
    if (onSubmitted) {
        connect(edit, &QLineEdit::returnPressed, this, [edit, onSubmitted] { onSubmitted(edit->text()); });
    }
}

QString MoneyField::text() const {
    return lineEdit()->text();
}

void MoneyField::setText(const QString& text) {
    lineEdit()->setText(text);
}

void MoneyField::showEvent(QShowEvent* event) {
    PosField::showEvent(event);
    if (autofocus_ && !focused_) {
        focused_ = true;
        lineEdit()->setFocus(Qt::OtherFocusReason);
    }
}

// ---- SummaryRow -------------------------------------------------------------------------

SummaryRow::SummaryRow(const QString& label, qint64 cents, bool emphasised, QWidget* parent)
    : QWidget(parent),
      label_(new QLabel(label, this)),
      amount_(new MoneyText(cents, {.weight = emphasised ? QFont::Bold : QFont::Medium}, this)) {
    label_->setTextFormat(Qt::PlainText);
    applyTextStyle(label_, {.color = QColor(PosColors::muted)});
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 2, 0, 2);
    layout->setSpacing(12);
    layout->addWidget(label_, 1);
    layout->addWidget(amount_);
}

// ---- KeyBadge ---------------------------------------------------------------------------

KeyBadge::KeyBadge(const QString& key, bool inverted, QWidget* parent)
    : QWidget(parent), key_(key), inverted_(inverted) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(key);
}

QFont KeyBadge::badgeFont() const {
    QFont font = this->font();
    font.setPixelSize(11);
    font.setWeight(QFont::DemiBold);
    return font;
}

QSize KeyBadge::sizeHint() const {
    const QFontMetrics metrics(badgeFont());
    return {qMax(metrics.horizontalAdvance(key_) + 12, 20), 20};
}

void KeyBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor fill = inverted_ ? QColor(255, 255, 255, 46) : QColor(PosColors::surface);
    const QColor border = inverted_ ? QColor(255, 255, 255, 120) : QColor(PosColors::border);
    const QColor text = inverted_ ? QColor(Qt::white) : QColor(PosColors::muted);
    painter.setPen(QPen(border, 1));
    painter.setBrush(fill);
    painter.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    painter.setFont(badgeFont());
    painter.setPen(text);
    painter.drawText(rect(), Qt::AlignCenter, key_);
}

// ---- BrandMark --------------------------------------------------------------------------

BrandMark::BrandMark(qreal size, QWidget* parent) : QWidget(parent), size_(size) {
    const int side = qCeil(size);
    setFixedSize(side, side);
    setAccessibleName(QStringLiteral("Quamira PDV"));
}

QSize BrandMark::sizeHint() const {
    return {qCeil(size_), qCeil(size_)};
}

void BrandMark::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(PosColors::primary));
    const QRectF tile(0, 0, size_, size_);
    painter.drawRoundedRect(tile, size_ * 0.24, size_ * 0.24);
    painter.setFont(materialIconFont(size_ * 0.55));
    painter.setPen(Qt::white);
    painter.drawText(tile, Qt::AlignCenter, materialIcon(u"point_of_sale"));
}

// ---- QuantityStepper --------------------------------------------------------------------

QToolButton* createQuantityButton(const QString& icon, const QString& tooltip, std::function<void()> onClick,
                                  QWidget* parent) {
    auto* button = new QToolButton(parent);
    QIcon image = materialIconImage(icon, QColor(PosColors::primary), 22);
    for (qreal ratio : {1.0, 2.0}) {
        image.addPixmap(materialIconPixmap(icon, QColor(0xFFA7B5AE), 22, ratio), QIcon::Disabled);
    }
    button->setIcon(image);
    button->setIconSize(QSize(22, 22));
    button->setFixedSize(44, 44);
    button->setProperty("variant", QStringLiteral("quantity"));
    button->setToolTip(tooltip);
    button->setAccessibleName(tooltip);
    button->setAutoRaise(true);
    button->setEnabled(bool(onClick));
    if (onClick) QObject::connect(button, &QToolButton::clicked, button, [onClick] { onClick(); });
    return button;
}

QuantityStepper::QuantityStepper(const QString& itemName, qint64 quantity, std::function<void()> onDecrease,
                                 std::function<void()> onIncrease, const QString& quantityLabel,
                                 QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    const QString decreaseTip = (quantity == 1 ? QStringLiteral("Remover uma unidade de ")
                                               : QStringLiteral("Diminuir quantidade de ")) +
                                itemName;
    decrease_ = createQuantityButton(QStringLiteral("remove"), decreaseTip, std::move(onDecrease), this);
    decrease_->setObjectName(QStringLiteral("quantity-decrease"));

    quantity_ = new QLabel(quantityLabel.isEmpty() ? QString::number(quantity) : quantityLabel, this);
    quantity_->setObjectName(QStringLiteral("quantity-value"));
    quantity_->setTextFormat(Qt::PlainText);
    quantity_->setAlignment(Qt::AlignCenter);
    quantity_->setMinimumWidth(24);
    applyTextStyle(quantity_, {.weight = QFont::DemiBold});
    quantity_->setAccessibleName(!quantityLabel.isEmpty() ? quantityLabel
                                 : quantity == 1          ? QStringLiteral("1 unidade")
                                                 : QString::number(quantity) + QStringLiteral(" unidades"));

    increase_ =
        createQuantityButton(QStringLiteral("add"), QStringLiteral("Aumentar quantidade de ") + itemName,
                             std::move(onIncrease), this);
    increase_->setObjectName(QStringLiteral("quantity-increase"));

    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(2);
    layout->addWidget(decrease_);
    layout->addWidget(quantity_);
    layout->addWidget(increase_);
}

// ---- CatalogQuantityControl -------------------------------------------------------------

CatalogQuantityControl::CatalogQuantityControl(const QString& itemLabel, qint64 quantity,
                                               std::function<void()> onDecrease,
                                               std::function<void()> onIncrease,
                                               const QString& quantityLabel, QWidget* parent)
    : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    auto* layout = new QHBoxLayout(this);
    layout->setSpacing(0);
    if (quantity == 0) {
        layout->setContentsMargins(0, 0, 0, 0);
        add_ = createQuantityButton(QStringLiteral("add_circle_outline"),
                                    QStringLiteral("Adicionar ") + itemLabel, std::move(onIncrease), this);
        add_->setObjectName(QStringLiteral("quantity-add"));
        layout->addWidget(add_);
    } else {
        layout->setContentsMargins(2, 0, 2, 0);
        stepper_ = new QuantityStepper(itemLabel, quantity, std::move(onDecrease), std::move(onIncrease),
                                       quantityLabel, this);
        layout->addWidget(stepper_);
    }
}

void CatalogQuantityControl::paintEvent(QPaintEvent*) {
    if (!stepper_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(PosColors::softTint));
    painter.drawRoundedRect(QRectF(rect()), 22, 22);
}

// ---- BottomSheet -------------------------------------------------------------------------

class BottomSheet::Scrim : public QWidget {
  public:
    explicit Scrim(BottomSheet* sheet) : QWidget(sheet), sheet_(sheet) {
        setObjectName(QStringLiteral("sheet-scrim"));
    }

  protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), QColor::fromRgba(scrimColour)); }
    void mousePressEvent(QMouseEvent* event) override {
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
    setGeometry(window ? window->geometry() : QRect(0, 0, 420, 480));
    scrim_->setGeometry(rect());
    const QRect end = panelRect();
    panel_->setGeometry(end.translated(0, end.height()));
    auto* rise = new QPropertyAnimation(panel_, "pos", panel_);
    rise->setDuration(160);
    rise->setStartValue(panel_->pos());
    rise->setEndValue(end.topLeft());
    rise->setEasingCurve(QEasingCurve::OutCubic);
    rise->start(QAbstractAnimation::DeleteWhenStopped);
    return QDialog::exec();
}
