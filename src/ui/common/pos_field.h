#pragma once

#include <QLabel>
#include <QString>
#include <QWidget>

class QLineEdit;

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
