#pragma once

#include <QFrame>
#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QTimer>

#include "common/text_limits.h"

#include <functional>
#include <optional>

class QLabel;
class QToolButton;
class QWidget;

// One field of the generic form. Without options it is a one-line text field; with options a
// drop-down offering exactly them (choice fields ignore required, numeric and validator).
struct OperationField {
    QString label;
    QString initial;
    QStringList options;
    bool required = false;
    bool numeric = false;  // number keyboard only; the input is not filtered
    // Gets the trimmed text; answers the error to show under the field, or nothing when valid.
    std::function<std::optional<QString>(const QString&)> validator;
    // The longest text the field takes; typing stops there.
    qsizetype maxLength = TextLimit::name;
};

// Why the engine would refuse the form's answers: shown under one field (by index), or under
// every field when the refusal is about the whole.
struct FormRefusal {
    QString message;
    qsizetype field = -1;
};

// Asked with the answers (as the form would return them) once each field's own check passes,
// before the form closes. A refusal keeps the form open with everything typed and its message
// in it; nothing closes the form for the engine to refuse afterwards.
using FormCheck = std::function<std::optional<FormRefusal>(const QStringList& answers)>;

// The generic modal form over the context's window. Answers one trimmed text per field, in
// field order, or nothing when the operator goes back (Voltar, Escape, closing the window).
std::optional<QStringList> showOperationForm(QWidget* context, const QString& title,
                                             const QList<OperationField>& fields,
                                             const QString& confirm = QStringLiteral("Salvar"),
                                             const FormCheck& check = {});

// The confirmation in front of destructive or irreversible steps. True only when the confirm
// button was pressed; the destructive flag paints it in the error colour.
bool confirmPosAction(QWidget* context, const QString& confirmLabel, const QString& message,
                      const QString& title, bool destructive = false);

// Shows a short floating message at the bottom of the context's window; one already on screen
// stays, and the new one follows it.
void posMessage(QWidget* context, const QString& text);

// The floating message area of one window: shows one message at a time with a close button,
// for displayMs each, and queues the rest.
class PosMessageArea : public QFrame {
    Q_OBJECT
  public:
    static constexpr int displayMs = 4000;
    static constexpr int phoneSideMargin = 12;
    static constexpr int phoneBottomMargin = 56;
    static constexpr int sideMargin = 24;
    static constexpr int bottomMargin = 24;
    static constexpr int maxWidth = 560;

    // The area of the window that holds the context; created on first use when create is true.
    static PosMessageArea* of(QWidget* context, bool create = true);

    void post(const QString& text);
    // Closes the message on screen; the next queued one follows.
    void dismiss();
    QString currentText() const;
    QStringList pendingTexts() const { return pending_; }
    QToolButton* closeButton() const { return close_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

  private:
    explicit PosMessageArea(QWidget* window);
    void showNext();
    void place();

    QLabel* text_;
    QToolButton* close_;
    QStringList pending_;
    QTimer timer_;
    bool showing_ = false;
};
