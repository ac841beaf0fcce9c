#pragma once

#include <QLabel>

// A label for texts that the store types (names of the store, products and customers, notes):
// they may be of any length and hold a "word" longer than any line, which a QLabel neither cuts
// nor breaks, so it would widen its window past the screen.
// - wrap: as many lines as the width needs; a word longer than a line breaks anywhere.
// - elide: one line, cut at the end with "…"; the whole text is then its tooltip.
// Either way the label asks for a bounded width, so no text widens a window by itself. The fit
// is QLabel's word wrap (on: wrap), so code that holds it as a QLabel keeps working; the text is
// always plain text.
class UserTextLabel : public QLabel {
    Q_OBJECT
  public:
    enum class Fit { wrap, elide };

    explicit UserTextLabel(const QString& text = {}, Fit fit = Fit::wrap, QWidget* parent = nullptr);

    Fit fit() const { return wordWrap() ? Fit::wrap : Fit::elide; }
    void setFit(Fit fit);
    // Hides QLabel::setText to keep the tooltip in step; QLabel::setText still lays out and paints.
    void setText(const QString& text);
    // Whether the shown line is cut (elide only).
    bool isElided() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return wordWrap(); }
    int heightForWidth(int width) const override;

    // The widest a label asks for by itself, in average characters; a layout may still give more.
    static constexpr int preferredChars = 60;
    // Words up to about this many characters are never broken (wrap).
    static constexpr int unbrokenChars = 16;

  protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

  private:
    QSize chrome() const;
    int preferredWidth() const;
    int textWidth() const;
    // The part of the text that lines of this width could show; its cost never grows with the text.
    QString shown(qreal width) const;
    QString oneLine(qreal width) const;
    void syncToolTip();

    bool ownToolTip_ = false;
};

class QAbstractButton;

// For a check box or button that shows a text the store typed: the text cut at the end to fit
// width (less the room the button's own parts take), the whole text as tooltip and accessible name.
void elideButtonText(QAbstractButton* button, const QString& text, int width);
