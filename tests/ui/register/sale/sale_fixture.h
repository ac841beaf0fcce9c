#pragma once

#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_field.h"
#include "ui/register/sale_page.h"
#include "ui/ui_test_support.h"

#include <QApplication>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

#include <memory>

// A small counter catalogue: a weighed bread, two coffees with barcodes, a product sold by the
// metre, a fixed bag and a cake on offer.
inline QList<Product> saleCatalogue() {
    return {
        {.code = "1001", .name = "Pão francês", .price = 1699, .unit = ProductUnit::kilogram},
        {.code = "2001",
         .name = "Café coado",
         .price = 500,
         .category = ProductCategory::drinks,
         .barcode = "7891000100103"},
        {.code = "2002",
         .name = "Cappuccino",
         .price = 900,
         .category = ProductCategory::drinks,
         .barcode = "7891000100110"},
        {.code = "3001",
         .name = "Fita de cetim",
         .price = 250,
         .category = ProductCategory::home,
         .unit = ProductUnit::meter},
        {.code = "3002", .name = "Sacola", .price = 10, .category = ProductCategory::home, .fixed = true},
        {.code = "4001", .name = "Bolo de cenoura", .price = 999, .offerQuantity = 3, .offerPrice = 800},
    };
}

// A scale label for a four-character code and a weight in grams, with its check digit.
inline QString scaleLabel(const QString& code, int grams) {
    QString digits = QStringLiteral("20") + code + QStringLiteral("%1").arg(grams, 6, 10, QLatin1Char('0'));
    int sum = 0;
    for (int i = 0; i < 12; ++i) sum += digits[i].digitValue() * (i % 2 == 0 ? 1 : 3);
    return digits + QString::number((10 - sum % 10) % 10);
}

// The window's focus child: offscreen windows are not always active again after a modal dialog,
// so hasFocus() cannot tell.
inline bool holdsFocus(QWidget* widget) {
    return widget && widget->window()->focusWidget() == widget;
}

inline QString floatingMessage(QWidget* context) {
    PosMessageArea* area = PosMessageArea::of(context, false);
    return area ? area->currentText() : QString();
}

// A keyboard and a scanner: each key goes to the window that has the focus, through the window
// system, so shortcuts, modal dialogs and focus routing decide where it lands, as for a user.
// A pressed key comes once the screen has shown what is pending; the keys of a burst (typed text,
// a scan) come without running the events queued in between, as a scanner types faster than the
// screen gets to them.
class Keyboard {
  public:
    void press(Qt::Key key, const QString& text = {}, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QApplication::processEvents();
        send(key, text, modifiers);
        QApplication::processEvents();
    }
    // Keys typed while the screen is still busy (a dialog closing): they queue for the window
    // and are handled once the screen gets back to its events.
    static void typeAhead(QWidget* window, const QString& text) {
        for (QChar c : text) {
            const Qt::Key key = c == QLatin1Char('\r') ? Qt::Key_Return : keyOf(c);
            for (QEvent::Type type : {QEvent::KeyPress, QEvent::KeyRelease})
                QCoreApplication::postEvent(window->windowHandle(),
                                            new QKeyEvent(type, key, Qt::NoModifier, QString(c)));
        }
    }
    // Printable text, one key per character, as one burst.
    void type(const QString& text) {
        for (QChar c : text) send(keyOf(c), QString(c), Qt::NoModifier);
        QApplication::processEvents();
    }
    // A code read by the scanner: its characters and Enter in one burst.
    void scan(const QString& code) {
        for (QChar c : code) send(keyOf(c), QString(c), Qt::NoModifier);
        send(Qt::Key_Return, QStringLiteral("\r"), Qt::NoModifier);
        QApplication::processEvents();
    }
    // Presses Tab until the focus reaches target; false when it never does.
    bool tabTo(QWidget* target, int limit = 60) {
        for (int i = 0; i < limit; ++i) {
            if (QApplication::focusWidget() == target) return true;
            press(Qt::Key_Tab);
        }
        return QApplication::focusWidget() == target;
    }

  private:
    static Qt::Key keyOf(QChar c) {
        if (c.isDigit()) return Qt::Key(Qt::Key_0 + c.digitValue());
        const char16_t upper = c.toUpper().unicode();
        if (upper >= u'A' && upper <= u'Z') return Qt::Key(Qt::Key_A + (upper - u'A'));
        if (c == QLatin1Char(' ')) return Qt::Key_Space;
        if (c == QLatin1Char(',')) return Qt::Key_Comma;
        return Qt::Key_unknown;
    }
    static void send(Qt::Key key, const QString& text, Qt::KeyboardModifiers modifiers) {
        QWindow* window = QGuiApplication::focusWindow();
        if (!window) {
            ADD_FAILURE() << "a key was typed while no window had the focus";
            return;
        }
        QPointer<QWindow> target(window);
        qt_handleKeyEvent(window, QEvent::KeyPress, key, modifiers, text);
        // The press may have closed the window; the release then goes where the focus went.
        QWindow* release = target ? target.data() : QGuiApplication::focusWindow();
        if (release) qt_handleKeyEvent(release, QEvent::KeyRelease, key, modifiers, text);
    }
};

class SaleTest : public ::testing::Test {
  protected:
    PosController pos{QStringLiteral("Ana")};
    QList<Product> products = saleCatalogue();
    ManagementController management{pos, products};
    std::unique_ptr<SalePage> page;

    void TearDown() override {
        if (QWidget* message = PosMessageArea::of(page.get(), false)) message->deleteLater();
        page.reset();
        settle();
    }

    SalePage* openPage(QSize size = {1280, 720}, std::function<bool()> accepts = {}, bool openCash = true) {
        if (openCash) pos.openCash(10000);
        page = std::make_unique<SalePage>(pos, products, management, std::move(accepts));
        page->resize(size);
        page->show();
        page->activateWindow();
        settle();
        return page.get();
    }

    QLineEdit* search() const { return page->findChild<QLineEdit*>(QStringLiteral("product-search")); }
    CatalogListView* list() const { return page->findChild<CatalogListView*>(QStringLiteral("product-list")); }
    // The listed row of a product, invalid when the product is not listed.
    QModelIndex row(const QString& code) const {
        QAbstractItemModel* model = list()->model();
        for (int i = 0; i < model->rowCount(); ++i) {
            const QModelIndex index = model->index(i, 0);
            if (index.data(CatalogListModel::keyRole).toString() == QStringLiteral("product-") + code) return index;
        }
        return {};
    }
    // Clicks a product's row, or one of its quantity buttons, where the list draws it.
    void clickRow(const QString& code, CatalogControl control = CatalogControl::row) {
        const QModelIndex index = row(code);
        ASSERT_TRUE(index.isValid()) << code.toStdString();
        list()->scrollTo(index);
        const QRect target = list()->controlRect(index, control);
        ASSERT_FALSE(target.isEmpty()) << code.toStdString();
        // Away from the controls when the row itself is meant.
        const QPoint point = control == CatalogControl::row ? QPoint(target.left() + 80, target.center().y())
                                                            : target.center();
        ASSERT_EQ(list()->controlAt(index, point), control);
        QTest::mouseClick(list()->viewport(), Qt::LeftButton, {}, point);
    }
    qint64 quantityOf(const QString& code) const {
        if (!pos.draft()) return 0;
        for (const SaleLine& line : pos.draft()->lines)
            if (line.product.code == code) return line.quantity;
        return 0;
    }
    // What a scanner does: fast keystrokes ending with Enter.
    void scan(const QString& text) {
        QTest::keyClicks(search(), text);
        QTest::keyClick(search(), Qt::Key_Return);
        settle();
    }
    static QLineEdit* formField(QWidget* modal, int index) {
        auto* field = modal->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
        return field ? field->lineEdit() : nullptr;
    }
};
