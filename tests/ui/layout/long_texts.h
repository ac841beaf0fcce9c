/*
 * Builds texts of an exact length, fills every engine behind a register window with them, and
 * measures the widgets for places where they do not fit. The fixture's constructor takes the data
 * through the ordinary controller calls, so each test starts with a shown and settled window that
 * holds a completed sale, an order, a sent table and a sent pickup. Tests then bring up an area or
 * dialog and pass it to the fixture's check, which collects the findings as readable strings and
 * saves a picture. The text builder gives the same result for the same arguments, so a test can
 * rebuild a text to look for it.
 */
#pragma once

// The whole register with texts as long as their fields take everywhere (store, issuer, city,
// operator, products, customers, titles, notes) on a laptop's screen, and what counts as breaking
// a window.

#include "common/text_limits.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "pos/orders.h"
#include "pos/restaurant/restaurant.h"
#include "ui/common/money_field.h"
#include "ui/common/user_text_label.h"
#include "ui/management/management_page.h"
#include "ui/orders/modal_script.h"
#include "ui/orders/orders_workspace.h"
#include "ui/common/documents.h"
#include "ui/shell/padarias_edition.h"
#include "ui/shell/register_shell.h"
#include "ui/restaurant/restaurant_page.h"
#include "ui/common/restaurant_payment.h"
#include "ui/restaurant/tables_workspace.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QScrollArea>


// Both the size the fixture gives the register and the bound the overflow check measures against,
// so the two cannot drift apart.
inline constexpr QSize screen{1366, 768};

// A text exactly as long as its field takes (a name's, unless told), with a "word" longer than
// any line.
inline QString longText(const QString& start, qsizetype limit = TextLimit::name) {
    // The repeated phrase has 17 characters, so limit / 17 + 1 copies are longer than the limit on
    // their own and the cut below always has enough to work on. With a limit of 60 there are 20
    // letters M and 4 copies, 68 characters before the start is even counted.
    QString text = start + QLatin1Char(' ') + QString(qMax<qsizetype>(limit / 3, 1), QLatin1Char('M')) +
                   QLatin1Char(' ') + QStringLiteral("de nome comprido ").repeated(limit / 17 + 1);
    text.truncate(limit);
    // The cut can fall just after a word. A closing space is replaced, not removed, so the length
    // stays exact and trimming the text would not shorten it.
    if (text.endsWith(QLatin1Char(' '))) text[text.size() - 1] = QLatin1Char('o');
    return text;
}

// Readable places in failures.
inline void PrintTo(const QRect& rect, std::ostream* out) {
    *out << rect.x() << "," << rect.y() << " " << rect.width() << "x" << rect.height();
}

// Names a widget in a failure by class, object name and the first 30 characters of its text; a
// widget that is neither label nor button gets empty quotes. The three values go into one arg()
// call, which fills the places in a single pass, so a "%1" inside a text is not taken for a place.
inline QString describe(const QWidget* widget) {
    QString text;
    if (const auto* label = qobject_cast<const QLabel*>(widget)) text = label->text();
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) text = button->text();
    return QStringLiteral("%1 %2 \"%3\"")
        .arg(QString::fromLatin1(widget->metaObject()->className()), widget->objectName(), text.left(30));
}

// Where a window breaks: wider than the screen (taller too, for a dialog, which cannot scroll as a
// whole), a shown label or button reaching past the window's edge, or a label's text cut without
// an ellipsis (a plain label narrower than its line, a wrapped one narrower than its longest word
// or shorter than its lines).
inline QStringList overflows(QWidget* window, bool scrolls) {
    // Findings are gathered instead of stopping at the first, so one failure lists them together.
    // An empty list means that nothing broke.
    QStringList found;
    // The minimum size hint counts as well as the width: a layout may need more room than the
    // window was given, and then the current width alone would look fine.
    if (window->width() > screen.width() || window->minimumSizeHint().width() > screen.width())
        found << QStringLiteral("window %1 px wide").arg(qMax(window->width(), window->minimumSizeHint().width()));
    if (!scrolls && window->height() > screen.height())
        found << QStringLiteral("window %1 px tall").arg(window->height());
    // The search goes through all levels of children. Those on hidden pages are skipped, since
    // isVisible() is true only when the ancestors are shown too.
    for (QWidget* widget : window->findChildren<QWidget*>()) {
        if (!widget->isVisible()) continue;
        // Every field the operator types text into stops at a limit (a validator bounds the rest).
        if (auto* edit = qobject_cast<QLineEdit*>(widget);
            edit && !edit->isReadOnly() && !edit->validator() && edit->maxLength() > TextLimit::composed &&
            !qobject_cast<QAbstractSpinBox*>(edit->parentWidget()) && !qobject_cast<QComboBox*>(edit->parentWidget()))
            found << QStringLiteral("no length limit: %1").arg(describe(edit));
        auto* label = qobject_cast<QLabel*>(widget);
        if (!label && !qobject_cast<QAbstractButton*>(widget)) continue;
        const QRect place(widget->mapTo(window, QPoint()), widget->size());
        // right() is the last column inside the rectangle, x + width - 1. In a window 1366 wide a
        // widget ending at column 1365 fits and one ending at 1366 is past the edge.
        if (place.right() >= window->width()) {
            found << QStringLiteral("past the edge at %1: %2").arg(place.right()).arg(describe(widget));
            continue;
        }
        if (!label || label->text().isEmpty()) continue;
        // These labels may shorten their text with an ellipsis, so a narrow one is no finding.
        // Only the wrapping kind is measured, by the height it needs at its present width.
        if (auto* text = qobject_cast<UserTextLabel*>(label)) {
            if (text->fit() == UserTextLabel::Fit::wrap && text->height() < text->heightForWidth(text->width()))
                found << QStringLiteral("lines cut (%1 of %2 px tall): %3")
                             .arg(text->height())
                             .arg(text->heightForWidth(text->width()))
                             .arg(describe(text));
            continue;
        }
        // For a wrapped label the minimum hint stands for its longest word, as the lines can break
        // elsewhere; for a plain one the size hint is the whole line.
        const int needed = label->wordWrap() ? label->minimumSizeHint().width() : label->sizeHint().width();
        if (needed > label->width())
            found << QStringLiteral("cut (%1 of %2 px): %3").arg(label->width()).arg(needed).arg(describe(label));
    }
    return found;
}

// Built anew on each call with equal texts, so a test can compare what the screen shows with a
// second copy.
inline StoreProfile longProfile() {
    return StoreProfile{.name = longText(QStringLiteral("Padaria")),
                        .modes = {SaleMode::counter, SaleMode::table},
                        .state = QStringLiteral("CE"),
                        .city = longText(QStringLiteral("Cidade"), TextLimit::shortText),
                        .terminal = longText(QStringLiteral("Caixa")),
                        .operator_ = longText(QStringLiteral("Operadora")),
                        .tables = true};
}

// The whole register on a 1366 × 768 screen, every engine holding long names.
class LongTexts : public ::testing::Test {
  protected:
    // The product is initialised before the shell because it is declared first; the body then uses
    // both. The steps below keep the order the engines are driven in: the product is saved before
    // it is sold, and the cash is opened before the sale.
    LongTexts()
        : product{.code = QStringLiteral("L1"), .name = longText(QStringLiteral("Bolo")), .price = 1250},
          shell(padariasEdition(), longProfile(), [](const StoreProfile&) { return QtFuture::makeReadyFuture(); },
                [] { return QtFuture::makeReadyFuture(); }, nullptr, std::nullopt) {
        ManagementController& management = shell.management();
        management.setIssuer(longText(QStringLiteral("Emitente")));
        management.setCity(longText(QStringLiteral("Cidade"), TextLimit::shortText));
        // Expectations here are the non-fatal kind: the fatal ones return from the function, which
        // a constructor does not allow.
        EXPECT_TRUE(management.saveProduct(product, false));
        management.adjustStock(product.code, 50, longText(QStringLiteral("Inventário"), TextLimit::reason));
        management.addContact(longText(QStringLiteral("Cliente")),
                              longText(QStringLiteral("Observação"), TextLimit::note), false);
        management.createTitle(longText(QStringLiteral("Conta")), 10000, true,
                               Moment(QDate::currentDate(), QTime(0, 0)),
                               longText(QStringLiteral("Categoria"), TextLimit::shortText));
        PosController& pos = shell.pos();
        EXPECT_TRUE(pos.openCash(0));
        EXPECT_TRUE(pos.addCounterProduct(product));
        const CheckoutPtr checkout = pos.beginPayment();
        pos.choosePaymentMethod(checkout, PaymentMethod::cash);
        // The whole balance is paid in one go, so the payment completes the sale and gives back
        // its record, which the receipt test prints.
        sale = pos.approvePayment(checkout, pos.balanceCents(), 1, pos.balanceCents());
        EXPECT_TRUE(sale);

        // The cast to a reference throws if the operations area holds another kind of workspace,
        // so a wrong edition cannot pass unnoticed.
        auto& orders = dynamic_cast<OrdersWorkspace&>(shell.operations()).controller();
        EXPECT_TRUE(orders.create(NewCounterOrder{.address = longText(QStringLiteral("Rua"), TextLimit::address),
                                                  .customer = longText(QStringLiteral("Cliente")),
                                                  .due = Moment(QDate::currentDate().addDays(1), QTime(10, 0)),
                                                  .product = product,
                                                  .quantity = 1}));

        RestaurantController& restaurant = shell.tables()->controller();
        const RestaurantAccountPtr table = restaurant.tables().first();
        restaurant.open(table);
        restaurant.adjust(table, restaurant.menu().first(), 1);
        TableItemPtr line;
        // One menu item was added to this table, so the loop ends with that draft line. The note
        // must be put on it before the order is sent, as the kitchen test looks for it on a card.
        for (const auto& [key, item] : table->draft) line = item;
        restaurant.customizeLine(table, line, longText(QStringLiteral("Sem manteiga, bem passado"), TextLimit::note), {},
                                 false, 1);
        restaurant.send(table);
        const RestaurantAccountPtr pickup = restaurant.createOutbound(
            SaleMode::pickup, longText(QStringLiteral("Cliente")), longText(QStringLiteral("Rua"), TextLimit::address),
            QString());
        restaurant.adjust(pickup, restaurant.menu().first(), 1);
        restaurant.send(pickup);

        shell.resize(screen);
        shell.show();
        settle();
    }

    // Pass true for scrolls when the window may be taller than the screen. The expectation does
    // not stop the test, so the picture is saved after a failure too and the remaining screens are
    // still checked.
    void expectOnScreen(QWidget* window, const QString& where, bool scrolls) {
        settle();
        const QStringList found = overflows(window, scrolls);
        EXPECT_TRUE(found.isEmpty()) << where.toStdString() << ":\n  " << found.join("\n  ").toStdString();
        saveShot(window, QStringLiteral("long-") + where);
    }

    // The order of these members matters: they are initialised from top to bottom and destroyed in
    // reverse.
    Product product;
    RegisterShell shell;
    SaleRecordPtr sale;
};

