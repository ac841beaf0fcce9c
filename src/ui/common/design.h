#pragma once

#include <QColor>
#include <QDialog>
#include <QFont>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QMargins>
#include <QPalette>
#include <QPointer>
#include <QScrollArea>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QValidator>
#include <QWidget>

#include <functional>
#include <optional>

class QApplication;
class QLineEdit;
class QToolButton;
class QTextLayout;

// Colours that carry meaning, as opaque RGB.
struct PosColors {
    static constexpr QRgb primary = 0xFF145D49;
    static constexpr QRgb softTint = 0xFFE7F3EC;
    static constexpr QRgb muted = 0xFF4D6258;
    static constexpr QRgb error = 0xFF9D302D;
    static constexpr QRgb surface = 0xFFFFFFFF;
    static constexpr QRgb background = 0xFFF6F8F7;
    static constexpr QRgb border = 0xFFDCE4E0;
    static constexpr QRgb outline = 0xFFA9B9B1;
    static constexpr QRgb onSurface = 0xFF17211D;
    static constexpr QRgb neutralFill = 0xFFF3F6F4;
    static constexpr QRgb cautionFill = 0xFFFFF4D9;
    static constexpr QRgb caution = 0xFF755013;
    static constexpr QRgb badFill = 0xFFFCEDEA;
};

// ---- Theme ------------------------------------------------------------------------------

struct PosTheme {
    QString styleName;  // "Fusion"
    QPalette palette;
    QFont font;  // "Segoe UI", then a free sans family
    QString styleSheet;
};

PosTheme buildPosTheme();
// Installs the theme on the application, with the pt_BR locale and the embedded icon font.
void installPosTheme(QApplication& app);

// ---- Icons ------------------------------------------------------------------------------

// Family of the embedded Material Icons font, loaded on first use; empty when it failed to load.
QString materialIconFamily();
QFont materialIconFont(qreal pixelSize);
// The glyph of a Material icon by its name ("point_of_sale", "add"); empty for an unknown name.
QString materialIcon(QStringView name);
QPixmap materialIconPixmap(QStringView name, const QColor& color, int pixelSize,
                           qreal devicePixelRatio = 1.0);
QIcon materialIconImage(QStringView name, const QColor& color, int pixelSize = 20);

// ---- Viewport rules ---------------------------------------------------------------------

// Layout rules read from the logical size of the window that holds a widget.
class PosViewport {
  public:
    static constexpr int phoneWidth = 640;
    static constexpr int compactHeight = 480;
    static constexpr int compactDialogInset = 12;

    explicit PosViewport(QSize windowSize) : size_(windowSize) {}
    // Reads context's window; no context counts as a regular desktop window.
    static PosViewport of(const QWidget* context);
    // The window whose size the rules read: a dialog's rules follow the window it was opened over.
    static QWidget* windowOf(const QWidget* context);

    QSize size() const { return size_; }
    bool isPhone() const { return size_.width() < phoneWidth; }
    bool compactChrome() const { return isPhone() || size_.height() < compactHeight; }
    // Nothing means the dialog keeps its default margin.
    std::optional<QMargins> posDialogInsets() const;

  private:
    QSize size_;
};

// ---- Elements ---------------------------------------------------------------------------

enum class StatusTone { neutral, good, caution, bad };

struct ToneStyle {
    QRgb background;
    QRgb foreground;
    const char* icon;  // Material icon name
};
ToneStyle toneStyle(StatusTone tone);

// Overrides merged over an element's own text style.
struct PosTextStyle {
    std::optional<int> pixelSize;
    std::optional<QFont::Weight> weight;
    std::optional<QColor> color;
};

// A label that screen readers announce as a heading.
class PosHeadingLabel : public QLabel {
    Q_OBJECT
  public:
    explicit PosHeadingLabel(const QString& text, QWidget* parent = nullptr);
};

// White panel with rounded corners and a thin light border, framing a page section.
class SurfacePanel : public QFrame {
    Q_OBJECT
  public:
    explicit SurfacePanel(QWidget* child, QWidget* parent = nullptr);
    QWidget* child() const { return child_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QWidget* child_;
};

// Page title in the headline style (smaller under compact chrome) with an optional trailing element.
class PageHeading : public QWidget {
    Q_OBJECT
  public:
    explicit PageHeading(const QString& title, QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QLabel* titleLabel() const { return title_; }
    QWidget* trailing() const { return trailing_; }
    bool isCompact() const { return compact_; }

  protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void followWindow();
    void applyViewport();

    QLabel* title_;
    QWidget* trailing_;
    QPointer<QWidget> watchedWindow_;
    bool compact_ = false;
};

// Rounded label in the tone's colours with its icon; at most two lines, cut with an ellipsis.
// Only as wide as its content; it keeps its own height when its row is taller.
class StatusPill : public QWidget {
    Q_OBJECT
  public:
    StatusPill(const QString& label, StatusTone tone, QWidget* parent = nullptr);
    QString label() const { return label_; }
    StatusTone tone() const { return tone_; }
    // The lines as drawn at the current width.
    QStringList visibleLines() const;
    // The painted pill inside the widget.
    QWidget* body() const;

  private:
    class Body;
    QString label_;
    StatusTone tone_;
    Body* body_;
};

// Centred, scrollable placeholder of an empty list: icon tile, title, optional message.
class EmptyState : public QScrollArea {
    Q_OBJECT
  public:
    EmptyState(const QString& icon, const QString& title, const QString& message = {},
               QWidget* parent = nullptr);
    QString title() const { return title_->text(); }
    QString message() const { return message_ ? message_->text() : QString(); }

  private:
    QLabel* title_;
    QLabel* message_ = nullptr;
};

// money() of an amount, aligned to the end with tabular figures.
class MoneyText : public QLabel {
    Q_OBJECT
  public:
    explicit MoneyText(qint64 cents, const PosTextStyle& style = {}, QWidget* parent = nullptr);
    qint64 cents() const { return cents_; }

  private:
    qint64 cents_;
};

// Keeps an edit only when the whole new text matches ^\d{0,9}([,.]\d{0,2})?$.
class MoneyInputValidator : public QValidator {
    Q_OBJECT
  public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// A labelled input inside a filled, outlined box (primary outline on focus) with an error line
// under it. The editor is any input widget: a QLineEdit or a QComboBox.
class PosField : public QWidget {
    Q_OBJECT
  public:
    PosField(const QString& label, QWidget* editor, QWidget* parent = nullptr);
    QString label() const;
    QWidget* editor() const { return editor_; }
    QLineEdit* lineEdit() const;  // null when the editor is not a line edit
    void setPrefix(const QString& prefix);
    void setTrailing(QWidget* trailing);
    // Dense: tighter padding and a lower box, for crowded windows.
    void setDense(bool dense);
    bool isDense() const { return dense_; }
    QString errorText() const;
    void setErrorText(const QString& error);

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    class Box;
    Box* box_;
    QLabel* label_;
    QLabel* prefix_;
    QWidget* editor_;
    QLabel* error_;
    bool dense_ = false;
};

// Money input: label, hint "0,00", fixed prefix "R$ " and the input filter. Its text holds only
// the typed amount: read it with parseMoney, prefill it with moneyInput.
class MoneyField : public PosField {
    Q_OBJECT
  public:
    MoneyField(const QString& label, std::function<void(const QString&)> onChanged = {},
               bool autofocus = false, std::function<void(const QString&)> onSubmitted = {},
               QWidget* trailing = nullptr, QWidget* parent = nullptr);
    QString text() const;
    void setText(const QString& text);

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    bool autofocus_;
    bool focused_ = false;
};

// A muted label taking the free width and the amount, bold when emphasised.
class SummaryRow : public QWidget {
    Q_OBJECT
  public:
    SummaryRow(const QString& label, qint64 cents, bool emphasised = false, QWidget* parent = nullptr);
    QLabel* labelWidget() const { return label_; }
    MoneyText* amount() const { return amount_; }

  private:
    QLabel* label_;
    MoneyText* amount_;
};

// Small key cap naming a keyboard shortcut inside the control it triggers.
class KeyBadge : public QWidget {
    Q_OBJECT
  public:
    explicit KeyBadge(const QString& key, bool inverted = false, QWidget* parent = nullptr);
    QString key() const { return key_; }
    bool inverted() const { return inverted_; }
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QFont badgeFont() const;
    QString key_;
    bool inverted_;
};

// Square primary-green tile with a white point-of-sale terminal icon.
class BrandMark : public QWidget {
    Q_OBJECT
  public:
    explicit BrandMark(qreal size = 40, QWidget* parent = nullptr);
    QSize sizeHint() const override;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    qreal size_;
};

// Minus button, quantity, plus button; only as wide as its content.
class QuantityStepper : public QWidget {
    Q_OBJECT
  public:
    QuantityStepper(const QString& itemName, qint64 quantity, std::function<void()> onDecrease = {},
                    std::function<void()> onIncrease = {}, const QString& quantityLabel = {},
                    QWidget* parent = nullptr);
    QToolButton* decreaseButton() const { return decrease_; }
    QToolButton* increaseButton() const { return increase_; }
    QLabel* quantityText() const { return quantity_; }

  private:
    QToolButton* decrease_;
    QLabel* quantity_;
    QToolButton* increase_;
};

// The round 44 x 44 primary icon button of the quantity controls.
QToolButton* createQuantityButton(const QString& icon, const QString& tooltip, std::function<void()> onClick,
                                  QWidget* parent = nullptr);

// The quantity control of a catalogue row: a round plus button while the item is not in the
// basket, otherwise a stepper on a soft-green background.
class CatalogQuantityControl : public QWidget {
    Q_OBJECT
  public:
    CatalogQuantityControl(const QString& itemLabel, qint64 quantity, std::function<void()> onDecrease = {},
                           std::function<void()> onIncrease = {}, const QString& quantityLabel = {},
                           QWidget* parent = nullptr);
    // The plus button at quantity 0, else null.
    QToolButton* addButton() const { return add_; }
    // The stepper at any other quantity, else null.
    QuantityStepper* stepper() const { return stepper_; }

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    QToolButton* add_ = nullptr;
    QuantityStepper* stepper_ = nullptr;
};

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
