/*
 * Declares the first-run page, which shows either a choice of segment or the store form and
 * reports the outcome of saving through saving() and errorText(). The save is asynchronous:
 * submit() returns before the callback's future has finished.
 */
#pragma once

#include "setup/edition.h"
#include "setup/profile.h"

#include <QFuture>
#include <QWidget>

#include <functional>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QStackedWidget;
class QToolButton;

// The first-run screen: asks for the store's data and hands the new profile to onSave.
class SetupPage : public QWidget {
    Q_OBJECT
  public:
    using SaveProfile = std::function<QFuture<void>(const StoreProfile&)>;

    // An empty onSave is accepted; submit() then stores nothing.
    SetupPage(PdvEdition edition, SaveProfile onSave, QWidget* parent = nullptr);

    // Validates the form and saves; does nothing while saving or without a name.
    void submit();

    // The edition's fixed segment, else the chosen one, else empty.
    std::optional<BusinessSegment> segmentInForce() const;
    bool saving() const { return saving_; }
    QString errorText() const;

  protected:
    void showEvent(QShowEvent* event) override;

  private:
    void chooseSegment(BusinessSegment segment);
    void buildForm();
    // Derives the widgets' state from the fields; call it after changing chosen_ or saving_.
    void refresh();
    void setError(const QString& text);
    void finishSaving();

    PdvEdition edition_;
    SaveProfile onSave_;
    std::optional<BusinessSegment> chosen_;
    // Up from the start of submit() until finishSaving().
    bool saving_ = false;

    QStackedWidget* stack_ = nullptr;
    QWidget* chooser_ = nullptr;
    QWidget* form_ = nullptr;
    QLabel* segmentHeading_ = nullptr;
    // Holds the heading that refresh() replaces.
    QWidget* segmentPillSlot_ = nullptr;
    QLineEdit* name_ = nullptr;
    QLineEdit* state_ = nullptr;
    QLineEdit* city_ = nullptr;
    QLineEdit* terminal_ = nullptr;
    QLineEdit* operator_ = nullptr;
    QToolButton* sectionToggle_ = nullptr;
    QWidget* section_ = nullptr;
    QCheckBox* tables_ = nullptr;
    QWidget* floorField_ = nullptr;
    QComboBox* floor_ = nullptr;
    QLabel* error_ = nullptr;
    QPushButton* start_ = nullptr;
    // Set once showEvent() has focused the name.
    bool focusedOnce_ = false;
};
