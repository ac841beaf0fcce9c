#pragma once

// Helpers for widget tests on the offscreen platform: the test main, readable Qt values in failure
// messages, waiting for what the screens queued, a driver for modal dialogs opened by the code under
// test, typed text, fakes of the platform dialogs, screenshots, and the texts a screen shows.
// Header-only so that every folder under tests/ui can include "ui/ui_test_support.h"; waiting for a
// future is await (storage/wait.h).

#include "ui/common/announce.h"
#include "ui/common/pos_theme.h"
#include "ui/common/platform_dialogs.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPageLayout>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>

#include <algorithm>
#include <functional>
#include <optional>
#include <ostream>
#include <vector>

// The main of a widget test folder: QApplication on the offscreen platform with the theme.
inline int runUiTests(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    ::testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    installPosTheme(app);
    return RUN_ALL_TESTS();
}

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(" | ").toStdString() << '}';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << QString::fromUtf8(bytes).replace("\r", "\\r").replace("\n", "\\n").toStdString() << '"';
}

// Runs what the screens queued, so that lookups see the screen as shown: posted events (queued
// refreshes and continuations), the shared pool's workers (reports, exports) and the deletion of
// replaced widgets. A refresh queued from inside a pass, or a result posted back by a worker, runs
// in a later pass, hence several. With ms, timers of up to that long fire first.
inline void settle(int ms = 0) {
    if (ms > 0) QTest::qWait(ms);
    for (int pass = 0; pass < 8; ++pass) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

// Spins the event loop, timers and deferred deletes included, until done answers true or timeoutMs
// passes; answers done(). Done is asked first, so a condition that already holds spins nothing. The
// time allowed is generous: a sanitized start on a loaded machine takes seconds.
inline bool waitUntil(const std::function<bool()>& done, int timeoutMs = 15000) {
    return QTest::qWaitFor(done, timeoutMs);
}

// Runs action on the next modal dialog that becomes active (other than the one active now), from
// inside that dialog's event loop. The action fills the dialog and presses its buttons. A test
// fails when no dialog opens within timeoutMs, or when the dialog is still open closeWithinMs
// after the action (it is then rejected so the test cannot hang).
inline void onNextModal(const std::function<void(QWidget* modal)>& action, int timeoutMs = 20000,
                        int closeWithinMs = 20000) {
    auto* poll = new QTimer(qApp);
    QPointer<QWidget> before = QApplication::activeModalWidget();
    auto waited = std::make_shared<int>(0);
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, poll, [=] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal && modal != before && modal->isVisible()) {
            poll->stop();
            poll->deleteLater();
            QPointer<QWidget> guarded = modal;
            action(modal);
            QTimer::singleShot(closeWithinMs, qApp, [guarded] {
                if (!guarded || !guarded->isVisible()) return;
                ADD_FAILURE() << "modal dialog still open: " << guarded->objectName().toStdString();
                if (auto* dialog = qobject_cast<QDialog*>(guarded.data()))
                    dialog->reject();
                else
                    guarded->close();
            });
            return;
        }
        *waited += poll->interval();
        if (*waited >= timeoutMs) {
            ADD_FAILURE() << "no modal dialog opened";
            poll->stop();
            poll->deleteLater();
        }
    });
    poll->start();
}

// Counts the dialogs shown while it lives and closes each as soon as its own loop runs, so a test
// can tell that an action opened none, at once or from a later turn (settle() runs those), with no
// timer to outwait.
class DialogWatch : public QObject {
  public:
    DialogWatch() { qApp->installEventFilter(this); }
    ~DialogWatch() override { qApp->removeEventFilter(this); }
    DialogWatch(const DialogWatch&) = delete;
    DialogWatch& operator=(const DialogWatch&) = delete;

    int shown() const { return int(titles_.size()); }
    const QStringList& titles() const { return titles_; }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        auto* widget = qobject_cast<QWidget*>(watched);
        if (event->type() != QEvent::Show || !widget || !widget->isWindow()) return false;
        auto* dialog = qobject_cast<QDialog*>(widget);
        if (!dialog && !widget->isModal()) return false;
        titles_.append(widget->windowTitle().isEmpty() ? widget->objectName() : widget->windowTitle());
        // Queued: a dialog closed while exec() is still showing it would leave exec() waiting.
        QMetaObject::invokeMethod(
            widget, [widget, dialog] { dialog ? dialog->reject() : void(widget->close()); }, Qt::QueuedConnection);
        return false;
    }

  private:
    QStringList titles_;
};

// The visible push button of root with exactly this text, or null.
inline QPushButton* buttonWithText(QWidget* root, const QString& text) {
    for (QPushButton* button : root->findChildren<QPushButton*>()) {
        if (button->text() == text && button->isVisible()) return button;
    }
    return nullptr;
}

// Clicks the button with this text; fails the test when there is none.
inline void clickButton(QWidget* root, const QString& text) {
    QPushButton* button = buttonWithText(root, text);
    if (!button) {
        ADD_FAILURE() << "no button " << text.toStdString();
        return;
    }
    QTest::mouseClick(button, Qt::LeftButton);
}

// Types text as key events carrying explicit text, which QTest::keyClicks cannot do for
// characters outside ASCII ("pão"). The widget's validator and edit signals run as for a user.
inline void typeText(QWidget* target, const QString& text) {
    for (QChar c : text) {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_unknown, Qt::NoModifier, QString(c));
        QApplication::sendEvent(target, &release);
    }
}

// Replaces the platform's file and print dialogs while it lives, with scripted answers.
class FakePlatformDialogs {
  public:
    std::optional<QString> fileToOpen;  // answer of chooseFileToOpen (nothing: cancelled)
    std::optional<QString> pathToSave;  // answer of choosePathToSave (nothing: cancelled)
    bool printConfirmed = true;         // answer of choosePrinter
    QString printOutputPath;            // where a confirmed print is written, as PDF

    int openCalls = 0, saveCalls = 0, printCalls = 0;
    QString lastTitle, lastSuggestedName, lastJobName;
    QList<FileTypeFilter> lastFilters;
    QPageLayout lastPageLayout;

    FakePlatformDialogs() : saved_(platformDialogs()) {
        printOutputPath = dir_.filePath(QStringLiteral("print.pdf"));
        pathToSave = dir_.filePath(QStringLiteral("saved"));
        PlatformDialogs& hooks = platformDialogs();
        hooks.chooseFileToOpen = [this](QWidget*, const QString& title,
                                        const QList<FileTypeFilter>& filters) {
            ++openCalls;
            lastTitle = title;
            lastFilters = filters;
            return fileToOpen;
        };
        hooks.choosePathToSave = [this](QWidget*, const QString& title, const QString& suggestedName) {
            ++saveCalls;
            lastTitle = title;
            lastSuggestedName = suggestedName;
            return pathToSave;
        };
        hooks.choosePrinter = [this](QWidget*, QPrinter& printer) {
            ++printCalls;
            lastJobName = printer.docName();
            lastPageLayout = printer.pageLayout();
            if (!printConfirmed) return false;
            printer.setOutputFormat(QPrinter::PdfFormat);
            printer.setOutputFileName(printOutputPath);
            return true;
        };
    }
    ~FakePlatformDialogs() { platformDialogs() = saved_; }
    FakePlatformDialogs(const FakePlatformDialogs&) = delete;
    FakePlatformDialogs& operator=(const FakePlatformDialogs&) = delete;

    // A folder that lives as long as the fake, for files the test hands out.
    QString filePath(const QString& name) const { return dir_.filePath(name); }

  private:
    QTemporaryDir dir_;
    PlatformDialogs saved_;
};

// Records what the screens announce to assistive technology while it lives: the announcing
// widget's object name and the text, in order.
class AnnouncementLog {
  public:
    struct Entry {
        QString widget;
        QString text;
        bool operator==(const Entry&) const = default;
    };
    QList<Entry> entries;

    AnnouncementLog() {
        announcementObserver() = [this](const QWidget* widget, const QString& text) {
            entries.append({widget->objectName(), text});
        };
    }
    ~AnnouncementLog() { announcementObserver() = nullptr; }
    AnnouncementLog(const AnnouncementLog&) = delete;
    AnnouncementLog& operator=(const AnnouncementLog&) = delete;

    // The texts announced by widgets of this object name, in order.
    QStringList texts(const QString& widget) const {
        QStringList found;
        for (const Entry& entry : entries)
            if (entry.widget == widget) found.append(entry.text);
        return found;
    }
};

// The folder PDV_SHOTS names (1 means /tmp/pdv-shots), made if missing; empty when it is not set.
inline QString shotsFolder() {
    const QString setting = qEnvironmentVariable("PDV_SHOTS");
    if (setting.isEmpty()) return {};
    QString folder = setting == QLatin1String("1") ? QStringLiteral("/tmp/pdv-shots") : setting;
    QDir().mkpath(folder);
    return folder;
}

// When PDV_SHOTS is set, saves the widget as NAME.png in its folder, so the looks can be reviewed.
inline void saveShot(QWidget* widget, const QString& name) {
    const QString folder = shotsFolder();
    if (folder.isEmpty()) return;
    widget->grab().save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
}


// Every text the area shows, top to bottom and left to right: labels, fields, buttons, accessible
// names (painted tiles carry their lines there) and the rows of item views with each of their
// roles. Each entry names its widget, so a difference says where it is.
inline QStringList shownTexts(QWidget* area) {
    struct Entry {
        QPoint at;
        QString text;
    };
    std::vector<Entry> entries;
    const auto add = [&](QWidget* widget, const QString& what, const QString& text) {
        if (text.isEmpty()) return;
        const QString name = widget->objectName().isEmpty()
                                 ? QString::fromLatin1(widget->metaObject()->className())
                                 : widget->objectName();
        entries.push_back({widget->mapTo(area, QPoint(0, 0)),
                           name + QLatin1Char(' ') + what + QStringLiteral(": ") + text});
    };
    for (QWidget* widget : area->findChildren<QWidget*>()) {
        if (!widget->isVisibleTo(area)) continue;
        if (auto* label = qobject_cast<QLabel*>(widget))
            add(widget, QStringLiteral("label"), label->text());
        else if (auto* edit = qobject_cast<QLineEdit*>(widget))
            add(widget, QStringLiteral("field"), edit->text());
        else if (auto* button = qobject_cast<QAbstractButton*>(widget))
            add(widget, QStringLiteral("button"), button->text());
        add(widget, QStringLiteral("name"), widget->accessibleName());
        auto* view = qobject_cast<QAbstractItemView*>(widget);
        if (!view || !view->model()) continue;
        const QAbstractItemModel* model = view->model();
        for (int row = 0; row < model->rowCount(); ++row) {
            for (int column = 0; column < model->columnCount(); ++column) {
                const QModelIndex index = model->index(row, column);
                QStringList values;
                for (int role : {int(Qt::DisplayRole), int(Qt::AccessibleTextRole)})
                    values.append(index.data(role).toString());
                for (int role = Qt::UserRole + 1; role <= Qt::UserRole + 12; ++role) {
                    const QVariant value = index.data(role);
                    if (value.canConvert<QString>()) values.append(value.toString());
                }
                add(widget, QStringLiteral("row %1.%2").arg(row).arg(column), values.join(QLatin1Char('|')));
            }
        }
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        if (a.at.y() != b.at.y()) return a.at.y() < b.at.y();
        if (a.at.x() != b.at.x()) return a.at.x() < b.at.x();
        return a.text < b.text;
    });
    QStringList texts;
    for (const Entry& entry : entries) texts.append(entry.text);
    return texts;
}
