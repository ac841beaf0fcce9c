/*
 * Drives the cash page and its opening and closing dialogs through their widgets, then checks both
 * what the screen shows and what the engine holds. A dialog keeps its caller waiting until it
 * closes, so a handler is handed to onNextModal before the call or click that opens it, and the
 * assertions about the dialog run inside that handler. Tests that care about the time between an
 * accepted action and its stored result call holdSaves first and end each wait with finishSave.
 * Amounts are whole centavos in the engine and Brazilian text on the screen, so 15050 and "150,50"
 * are the same value.
 */
#include "fixture.h"

#include "ui/common/cash_opening.h"
#include "ui/register/cash_page.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/design.h"
#include "ui/common/money_field.h"
#include "ui/common/pos_field.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"

#include <QBoxLayout>
#include <QLineEdit>
#include <QPromise>
#include <QPushButton>

namespace {

// Costs 1000 centavos, so each unit sold below adds exactly R$ 10,00 to the totals.
const Product bread = pieceProduct("1", "Pão francês", 1000);

// Adds an optional page and controllable saves to the shared cash fixture. Tests of the opening
// dialog alone, or of the engine, can leave the page uncreated.
class CashPageTest : public CashFixture {
  protected:
    // Runs before the fixture's members are destroyed, so the page goes while the controllers it
    // was built on still exist. Deleting the null pointer of a test that showed no page does
    // nothing.
    void TearDown() override { delete page; }

    // Builds the page on whatever state the engine has at that moment, so a test decides by the
    // order of its calls whether the page starts with a session or sees one arrive. Events are
    // processed once so that visibility and geometry can be read straight after.
    void showPage(int width = 1000, int height = 800) {
        page = new CashPage(pos, management);
        page->resize(width, height);
        page->show();
        QApplication::processEvents();
    }

    // Searches the whole tree below the page, not just direct children. The result is null when no
    // child has both this name and this type.
    template <class T = QWidget>
    T* find(const QString& name) const {
        return page->findChild<T*>(name);
    }

    // A save the test finishes itself, to see the dialogs while it runs.
    void holdSaves() {
        // Replaces the storing step with a promise that stays open. The engine gets a running
        // future and the dialog waits on it until finishSave. QPromise can be moved but not
        // copied, so the list holds shared pointers.
        pos.persistHook = [this] {
            saves.append(std::make_shared<QPromise<bool>>());
            saves.last()->start();
            return saves.last()->future();
        };
    }
    // Answers the latest save only. The result has to be added before finish(), because a finished
    // future takes no more results.
    void finishSave(bool saved) {
        saves.last()->addResult(saved);
        saves.last()->finish();
    }

    static MoneyField* moneyField(QWidget* modal, const QString& key) {
        return modal->findChild<MoneyField*>(key);
    }

    // The labels of the summary rows of the open session, in order.
    QStringList summaryLabels() const {
        QStringList labels;
        // findChildren also returns hidden widgets, so a label missing from this list means that
        // the row does not exist, not that it is merely invisible.
        for (SummaryRow* row : find("cash-summary")->findChildren<SummaryRow*>())
            labels.append(row->labelWidget()->text());
        return labels;
    }

    CashPage* page = nullptr;
    // One entry for each save asked for since holdSaves, in order. Its size is how the tests prove
    // that a second press started no second save.
    QList<std::shared_ptr<QPromise<bool>>> saves;
};

// ---- opening ------------------------------------------------------------------------------------

TEST_F(CashPageTest, OpeningReplacesTheSuggestedZeroAndAnswersOnlyAfterTheSave) {
    // Must come before the confirmation: with the save held open, the handler can look at the
    // dialog between the accepted opening and its answer.
    holdSaves();
    onNextModal([&](QWidget* modal) {
        MoneyField* field = moneyField(modal, "opening-cash");
        EXPECT_EQ(field->text(), "0,00");
        // The suggested zero is selected as a whole, so the first key typed replaces it. Without
        // the selection the digits would be added to "0,00".
        EXPECT_EQ(field->lineEdit()->selectedText(), "0,00");
        EXPECT_EQ(modal->focusWidget(), field->lineEdit());
        // One decimal digit counts as tens of centavos: "150,5" stays on screen as typed and
        // reaches the engine as 150 × 100 + 50 = 15050.
        typeText(field->lineEdit(), "150,5");
        EXPECT_EQ(field->text(), "150,5");
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);

        // Opened, now saving: the step is locked until the save answers.
        EXPECT_EQ(pos.session()->opening, 15050);
        EXPECT_FALSE(buttonWithText(modal, "Confirmar abertura")->isEnabled());
        // Enter and the button are separate ways to confirm, so both are tried while locked. The
        // count of saves stays at 1 only if neither gets through.
        QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        clickButton(modal, "Confirmar abertura");
        EXPECT_EQ(saves.size(), 1);
        EXPECT_TRUE(modal->isVisible());
        // Lets the dialog close with a true answer, which is what showCashOpening returns below.
        finishSave(true);
    });
    EXPECT_TRUE(showCashOpening(&window, pos));
}

// Goes through four ways to get false: leaving without confirming, a save that fails, leaving
// while the save runs, and an engine that refuses. The cases build on each other, since the
// session opened in one is closed or reused in the next.
TEST_F(CashPageTest, OpeningAnswersFalseWhenLeftOrWhenTheSaveFails) {
    onNextModal([&](QWidget* modal) {
        MoneyField* field = moneyField(modal, "opening-cash");
        QPushButton* confirm = buttonWithText(modal, "Confirmar abertura");
        // None of these holds a digit, so there is no amount to open with, unlike a typed zero.
        // Enter is tried as well as the disabled button, because it could confirm by another path.
        for (const char* unreadable : {"", ",", "."}) {
            field->setText(unreadable);
            EXPECT_FALSE(confirm->isEnabled()) << unreadable;
            QTest::keyClick(field->lineEdit(), Qt::Key_Return);
        }
        EXPECT_TRUE(modal->isVisible());
        EXPECT_FALSE(pos.session());
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_FALSE(showCashOpening(&window, pos));
    EXPECT_FALSE(pos.session());

    // Held only from here on, since the case above never gets as far as a save.
    holdSaves();
    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Confirmar abertura");  // a zero float is a float
        finishSave(false);
    });
    EXPECT_FALSE(showCashOpening(&window, pos));
    // A failed save does not undo the opening. The false answer speaks of the storing, not of
    // whether a session exists, so a caller can't take it as "still closed".
    ASSERT_TRUE(pos.session());  // the session stays open in the engine
    EXPECT_EQ(pos.session()->opening, 0);

    // Left while the save runs: the late answer finds no dialog.
    ASSERT_TRUE(pos.closeCash(0));
    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Confirmar abertura");
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    EXPECT_FALSE(showCashOpening(&window, pos));
    // Completes the save after showCashOpening has returned. Processing events then delivers
    // whatever was waiting on it, which must not reach for the dialog that is gone.
    finishSave(true);
    QApplication::processEvents();
    // One save for each of the two accepted openings. The closeCash between them adds none to this
    // list.
    EXPECT_EQ(saves.size(), 2);

    // With a session already open the engine refuses and the dialog stays.
    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Confirmar abertura");
        EXPECT_TRUE(modal->isVisible());
        // Still 2: the refusal comes before any storing, so there is no future to wait for and the
        // dialog remains usable.
        EXPECT_EQ(saves.size(), 2);
        clickButton(modal, "Voltar");
    });
    EXPECT_FALSE(showCashOpening(&window, pos));
}

// ---- the page -----------------------------------------------------------------------------------

TEST_F(CashPageTest, ClosedTillOffersOpeningAndThePageFollowsTheEngine) {
    // Shown before any session exists, so the same page object has to change its content when the
    // till opens.
    showPage();
    EXPECT_TRUE(find("cash-closed")->isVisible());
    EXPECT_FALSE(find("cash-overview")->isVisible());
    EXPECT_FALSE(find("cash-closings")->isVisible());
    saveShot(page, "cash-closed");

    // The handler is set first because the click on "Abrir caixa" does not return until the dialog
    // it opens has closed.
    onNextModal([](QWidget* modal) {
        typeText(modal->findChild<MoneyField*>("opening-cash")->lineEdit(), "100");
        clickButton(modal, "Confirmar abertura");
    });
    clickButton(page, "Abrir caixa");
    EXPECT_FALSE(find("cash-closed")->isVisible());
    EXPECT_TRUE(find("cash-overview")->isVisible());
    // The session number is padded to four digits, so the first session reads #0001.
    EXPECT_EQ(find<QLabel>("cash-session")->text(), "Sessão #0001");
    EXPECT_EQ(find<QLabel>("cash-expected")->text(), "R$ 100,00");
}

TEST_F(CashPageTest, SummaryAlwaysShowsCashAndOtherMethodsOnlyWhenNotZero) {
    ASSERT_TRUE(pos.openCash(2000));
    showPage();
    // The rows of a session with no sales. "Dinheiro" is there although its amount is zero, while
    // the other methods have to earn their row.
    const QStringList cashOnly{"Saldo inicial", "Dinheiro", "Total das vendas concluídas"};
    EXPECT_EQ(summaryLabels(), cashOnly);

    ASSERT_TRUE(sell(pos, {{bread, 1}}, {.method = PaymentMethod::cash}));
    const SaleRecordPtr pix = sell(pos, {{bread, 1}}, {.method = PaymentMethod::pix});
    ASSERT_TRUE(pix);
    EXPECT_EQ(summaryLabels(),
              QStringList({"Saldo inicial", "Dinheiro", "Pix", "Total das vendas concluídas"}));
    // Counts completed sales of every method: 1000 in cash plus 1000 in Pix.
    EXPECT_EQ(find<SummaryRow>("cash-sales")->amount()->cents(), 2000);

    // The refund brings Pix back to zero, and its row has to go again. A row that was once added
    // is therefore not permanent.
    ASSERT_TRUE(pos.refund(pix, std::nullopt, std::nullopt, "Desistiu", false));
    EXPECT_EQ(summaryLabels(), cashOnly);
    ASSERT_TRUE(pos.moveCash(-500, "Troco para o banco"));
    EXPECT_EQ(summaryLabels(), QStringList({"Saldo inicial", "Dinheiro", "Suprimentos e sangrias",
                                            "Total das vendas concluídas"}));
    // Only cash counts towards the drawer: 2000 opening + 1000 cash sale − 500 taken out = 2500.
    // The Pix sale never entered it.
    EXPECT_EQ(find<QLabel>("cash-expected")->text(), "R$ 25,00");
}

TEST_F(CashPageTest, SaleInProgressBlocksClosing) {
    ASSERT_TRUE(pos.openCash(0));
    showPage();
    // Looked up once and kept through the whole test, so the page has to update this same button
    // in place and not replace it.
    auto* close = find<QPushButton>("cash-close");
    EXPECT_TRUE(close->isEnabled());
    EXPECT_FALSE(find("cash-draft-note")->isVisible());

    // A single product in the draft is enough to block closing; no payment has been started.
    ASSERT_TRUE(pos.addCounterProduct(bread));
    EXPECT_FALSE(close->isEnabled());
    EXPECT_TRUE(find("cash-draft-note")->isVisible());
    EXPECT_EQ(find<QLabel>("cash-draft-note")->text(), "Conclua ou cancele a venda em aberto.");
    saveShot(page, "cash-open-with-sale");

    // Cancelling lifts the block without reopening the page, so the button follows the draft in
    // both directions.
    ASSERT_TRUE(pos.cancelSale());
    EXPECT_TRUE(close->isEnabled());
    EXPECT_FALSE(find("cash-draft-note")->isVisible());
}

TEST_F(CashPageTest, SummaryAndReviewStandSideBySideFrom760) {
    ASSERT_TRUE(pos.openCash(0));
    showPage();
    QWidget* overview = find("cash-overview");
    QWidget* summary = find("cash-summary");
    QWidget* review = find("cash-review");
    // The last width with two columns and the first without, one pixel apart, to pin the limit
    // itself.
    for (int available : {760, 759}) {
        // The overview is not as wide as the page around it, so the page is resized by the
        // distance still missing. The check below makes sure the overview has landed on the wanted
        // width before anything else is measured.
        page->resize(page->width() + available - overview->width(), page->height());
        QApplication::processEvents();
        ASSERT_EQ(overview->width(), available);
        const bool side = available >= 760;
        SCOPED_TRACE(available);
        EXPECT_EQ(review->width(), side ? 340 : available);
        // Side by side the review keeps 340, the gap takes 16 and the summary gets the rest: 760 −
        // 16 − 340 = 404. Stacked, both take the full 759.
        EXPECT_EQ(summary->width(), side ? available - 16 - 340 : available);
        // Equal tops mean one row, different tops mean stacked.
        EXPECT_EQ(review->y() == summary->y(), side);
        // The wait is only for the picture, so runs without PDV_SHOTS skip it.
        if (!side && !qEnvironmentVariableIsEmpty("PDV_SHOTS")) {
            QTest::qWait(50);  // the new arrangement settles on the next layout pass
            saveShot(page, "cash-open-stacked");
        }
    }
}

TEST_F(CashPageTest, SuppliesAndWithdrawalsGoThroughTheFormAndListNewestFirst) {
    ASSERT_TRUE(pos.openCash(1000));
    // A movement in a session that is then closed. It has to stay out of the list of the next
    // session, checked at the end.
    ASSERT_TRUE(pos.moveCash(300, "Sessão anterior"));
    ASSERT_TRUE(pos.closeCash(1300));
    ASSERT_TRUE(pos.openCash(1000));
    showPage();

    // Prepares the answer to the next form, so it is called before the button that opens the form.
    // The strings are captured by value because the handler runs after this lambda has returned.
    auto fill = [](const QString& amount, const QString& reason) {
        onNextModal([=](QWidget* modal) {
            modal->findChild<PosField*>("operation-field-0")->lineEdit()->setText(amount);
            modal->findChild<PosField*>("operation-field-1")->lineEdit()->setText(reason);
            clickButton(modal, "Registrar");
        });
    };
    fill("10,00", "Troco");
    clickButton(page, "Suprimento");
    fill("20", "Depósito");
    clickButton(page, "Sangria");
    // The amounts are typed without a sign and the button decides the direction: 1000 in and 2000
    // out give −1000.
    EXPECT_EQ(pos.totals()->movement, -1000);

    // More than the drawer holds: refused inside the form, which keeps what was typed.
    onNextModal([](QWidget* modal) {
        // The drawer is empty by now, 1000 opening + 1000 in − 2000 out = 0, so the engine has to
        // refuse this withdrawal.
        modal->findChild<PosField*>("operation-field-0")->lineEdit()->setText("10,01");
        modal->findChild<PosField*>("operation-field-1")->lineEdit()->setText("Banco");
        clickButton(modal, "Registrar");
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(modal->findChild<PosField*>("operation-field-0")->errorText(),
                  "Confira o saldo de dinheiro no caixa.");
        EXPECT_EQ(modal->findChild<PosField*>("operation-field-1")->lineEdit()->text(), "Banco");
        clickButton(modal, "Voltar");
    });
    clickButton(page, "Sangria");
    // One movement from the earlier session and two from this one. The refused withdrawal left
    // nothing behind, and the page lists just two of the three.
    EXPECT_EQ(pos.movements().size(), 3);

    QStringList rows;
    for (QWidget* row : find("cash-movements")->findChildren<QWidget*>("cash-movement")) {
        QStringList texts;
        for (QLabel* label : row->findChildren<QLabel*>()) {
            // Labels with a slash are left out, so the comparison covers only the reason and the
            // amount.
            if (!label->text().contains('/')) texts.append(label->text());
        }
        rows.append(texts.join(" | "));
    }
    // The withdrawal was registered last and comes first. Its text is built with money(), so the
    // test does not spell out how a negative amount is written.
    EXPECT_EQ(rows, QStringList({"Depósito | " + money(-2000), "Troco | R$ 10,00"}));
    saveShot(page, "cash-open-with-movements");
}

// movementMoney gives the message to show, or nothing when the text is acceptable. A minus sign is
// refused since the direction comes from the button, and "1,234" is refused for its third decimal.
// Comma and point both work as the decimal mark, as "7.5" shows.
TEST(CashMovementMoney, RefusesWhatIsNotAtLeastOneCentavo) {
    for (const char* text : {"", "0", "0,00", "abc", "-5", "1,234"})
        EXPECT_EQ(movementMoney(text), "Informe um valor maior que zero.") << text;
    for (const char* text : {"0,01", "12", "7.5"}) EXPECT_EQ(movementMoney(text), std::nullopt);
}

// ---- closing ------------------------------------------------------------------------------------

TEST_F(CashPageTest, ClosingWithTheExpectedCountNeedsNoReason) {
    ASSERT_TRUE(pos.openCash(5000));
    showPage();
    onNextModal([&](QWidget* modal) {
        QPushButton* confirm = modal->findChild<QPushButton*>("closing-confirm");
        EXPECT_EQ(confirm->text(), "Confirmar fechamento");
        EXPECT_FALSE(confirm->isEnabled());  // nothing counted yet
        QLineEdit* counted = moneyField(modal, "counted-cash")->lineEdit();
        EXPECT_EQ(modal->focusWidget(), counted);
        // 50 reais are the 5000 centavos of the opening, and with no sales or movements that is
        // all the drawer should hold.
        typeText(counted, "50");
        StatusPill* pill = modal->findChild<StatusPill*>();
        ASSERT_TRUE(pill);
        EXPECT_EQ(pill->label(), "Sem diferença");
        EXPECT_EQ(pill->tone(), StatusTone::good);
        EXPECT_FALSE(modal->findChild<PosField*>("closing-reason")->isVisible());
        EXPECT_TRUE(confirm->isEnabled());
        // Enter goes on to the confirmation and confirms nothing; a second Enter confirms.
        QTest::keyClick(counted, Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        EXPECT_TRUE(pos.session());
        // Enter in the count only moves the focus, so finishing an amount by habit can't close the
        // till.
        EXPECT_EQ(modal->focusWidget(), confirm);
        QTest::keyClick(confirm, Qt::Key_Return);
    });
    clickButton(page, "Fechar caixa");
    ASSERT_EQ(pos.closings().size(), 1);
    EXPECT_EQ(pos.closings().first().counted, 5000);
    // An exact count stores no reason at all, which is different from storing an empty one.
    EXPECT_EQ(pos.closings().first().reason, std::nullopt);
    EXPECT_TRUE(find("cash-closed")->isVisible());
}

TEST_F(CashPageTest, ClosingWithADifferenceAsksForItsReason) {
    ASSERT_TRUE(pos.openCash(5000));
    showPage();
    holdSaves();
    onNextModal([&](QWidget* modal) {
        QLineEdit* counted = moneyField(modal, "counted-cash")->lineEdit();
        // 4750 counted against 5000 expected is 250 short, shown as "R$ 2,50 a menos".
        typeText(counted, "47,50");
        StatusPill* pill = modal->findChild<StatusPill*>();
        EXPECT_EQ(pill->label(), "R$ 2,50 a menos");
        EXPECT_EQ(pill->tone(), StatusTone::caution);
        auto* reason = modal->findChild<PosField*>("closing-reason");
        EXPECT_TRUE(reason->isVisible());
        // The reason comes prefilled, which is why the button is already enabled without typing
        // one.
        EXPECT_EQ(reason->lineEdit()->text(), "Diferença na contagem");
        QPushButton* confirm = modal->findChild<QPushButton*>("closing-confirm");
        EXPECT_EQ(confirm->text(), "Fechar com diferença");
        EXPECT_TRUE(confirm->isEnabled());
        QApplication::processEvents();
        saveShot(modal, "cash-closing-difference");

        // Spaces alone are no reason: the text is judged without its outer blanks, and the same
        // trimming shows in the reason stored at the end.
        for (const char* blank : {"", "   "}) {
            reason->lineEdit()->setText(blank);
            EXPECT_FALSE(confirm->isEnabled());
        }
        reason->lineEdit()->setText("  Troco dado a mais  ");
        // Enter in the reason behaves as in the count: it moves on to the button and leaves the
        // session open.
        QTest::keyClick(reason->lineEdit(), Qt::Key_Return);
        EXPECT_TRUE(pos.session());
        EXPECT_EQ(modal->focusWidget(), confirm);
        // With the reason gone, Enter in the count goes to the reason first.
        reason->lineEdit()->clear();
        QTest::keyClick(counted, Qt::Key_Return);
        EXPECT_EQ(modal->focusWidget(), reason->lineEdit());
        reason->lineEdit()->setText("  Troco dado a mais  ");
        clickButton(modal, "Fechar com diferença");

        // Closed, now saving: locked; a failed save still closes the dialog.
        EXPECT_FALSE(pos.session());
        EXPECT_FALSE(confirm->isEnabled());
        EXPECT_TRUE(modal->isVisible());
        // The closing was made in the engine before the save began, so it stays listed below
        // although storing it failed.
        finishSave(false);
    });
    clickButton(page, "Fechar caixa");
    ASSERT_EQ(pos.closings().size(), 1);
    EXPECT_EQ(pos.closings().first().counted, 4750);
    EXPECT_EQ(pos.closings().first().reason, "Troco dado a mais");
}

// Tab follows the row as it reads ("Voltar", then the confirming button, then back to the count);
// leaving a typed count asks, whether by "Voltar" or by Escape, and the count is still there when
// the operator stays.
TEST_F(CashPageTest, ClosingKeepsATypedCountFromOneStrayKey) {
    ASSERT_TRUE(pos.openCash(5000));
    showPage();
    onNextModal([&](QWidget* modal) {
        QLineEdit* counted = moneyField(modal, "counted-cash")->lineEdit();
        typeText(counted, "47,50");
        QLineEdit* reason = modal->findChild<PosField*>("closing-reason")->lineEdit();
        QTest::keyClick(counted, Qt::Key_Tab);
        // The reason field takes part in the tab order here because 47,50 differs from the
        // expected 50,00 and makes it visible.
        ASSERT_EQ(modal->focusWidget(), reason);
        QTest::keyClick(reason, Qt::Key_Tab);
        QPushButton* back = modal->findChild<QPushButton*>("closing-back");
        ASSERT_EQ(modal->focusWidget(), back);
        QTest::keyClick(back, Qt::Key_Tab);
        ASSERT_EQ(modal->focusWidget(), modal->findChild<QPushButton*>("closing-confirm"));
        QTest::keyClick(modal->focusWidget(), Qt::Key_Tab);
        ASSERT_EQ(modal->focusWidget(), counted);
        // The tab round ended on the count. Focus goes back to the button so that Return in the
        // first pass of the loop presses "Voltar".
        back->setFocus(Qt::TabFocusReason);

        for (const bool escape : {false, true}) {
            // Set from inside the running handler: it answers the question that opens on top of
            // the closing dialog. It has to be in place before the key is pressed.
            onNextModal([](QWidget* ask) {
                EXPECT_EQ(ask->objectName(), "pos-confirm");
                clickButton(ask, "Voltar");
            });
            if (escape)
                QTest::keyClick(counted, Qt::Key_Escape);
            else
                QTest::keyClick(back, Qt::Key_Return);
            EXPECT_TRUE(modal->isVisible());
            EXPECT_EQ(counted->text(), "47,50");
        }
        // Discarding ends both the question and the closing dialog, so the click on "Fechar caixa"
        // returns with the session still open.
        onNextModal([](QWidget* ask) { clickButton(ask, "Descartar contagem"); });
        QTest::keyClick(back, Qt::Key_Return);
    });
    clickButton(page, "Fechar caixa");
    EXPECT_TRUE(pos.session());
    EXPECT_TRUE(pos.closings().isEmpty());

    // Nothing typed: "Voltar" leaves at once.
    onNextModal([&](QWidget* modal) { clickButton(modal, "Voltar"); });
    clickButton(page, "Fechar caixa");
    EXPECT_TRUE(pos.session());
}

TEST_F(CashPageTest, ClosingDifferenceIsAnnouncedAsTheCountChanges) {
    ASSERT_TRUE(pos.openCash(5000));
    showPage();
    // Created before the dialog opens, so that it catches the announcement of the first digit too.
    AnnouncementLog log;
    onNextModal([&](QWidget* modal) {
        QLineEdit* counted = moneyField(modal, "counted-cash")->lineEdit();
        typeText(counted, "47,50");  // 4, 47, "47," (same amount), 47,5, 47,50 (same amount)
        counted->setText("50");
        counted->clear();  // no count: nothing to read
        counted->setText("50");
        qobject_cast<QDialog*>(modal)->reject();
    });
    clickButton(page, "Fechar caixa");
    // Against 5000 expected, "4" is 4600 short, "47" is 300 short and "47,5" is 250 short. Keys
    // that leave the amount as it was add nothing. "Sem diferença" comes twice because emptying
    // the field in between makes the second 50 news again.
    EXPECT_EQ(log.texts("closing-difference"),
              (QStringList{"R$ 46,00 a menos", "R$ 3,00 a menos", "R$ 2,50 a menos", "Sem diferença",
                           "Sem diferença"}));
}

TEST(CashClosingDocument, NamesTheSessionAndListsTheCount) {
    // Expected is opening plus movement, 1000 + 500 = 1500, so a count of 1250 is 250 short. The
    // fixed moment keeps the first line predictable.
    const CashClosing closing{.session = {.number = 7, .opening = 1000},
                              .at = Moment(QDate(2024, 3, 5), QTime(18, 30)),
                              .totals = {.opening = 1000, .movement = 500},
                              .counted = 1250,
                              .reason = "Moedas faltando"};
    const PrintableDocument document = closingDocument(closing);
    EXPECT_EQ(document.fileName, "caixa-7");
    EXPECT_EQ(document.title, "Fechamento #0007");
    EXPECT_FALSE(document.fullPage);
    EXPECT_EQ(document.lines, QStringList({"05/03/2024 18:30", "Esperado R$ 15,00", "Contado R$ 12,50",
                                           "R$ 2,50 a menos", "Moedas faltando"}));
    CashClosing exact = closing;
    exact.counted = 1500;
    exact.reason.reset();
    // The first three lines are the moment, the expected and the counted amount. With the reason
    // reset, the difference is the last line and no blank one follows it.
    EXPECT_EQ(closingDocument(exact).lines.mid(3), QStringList("Sem diferença"));
}

TEST_F(CashPageTest, ClosingsStayListedAndPrintTheirClosing) {
    ASSERT_TRUE(pos.openCash(1000));
    // 900 counted against 1000 gives the first card a difference and a reason. The second closing
    // is exact, so the two cards cover both looks.
    ASSERT_TRUE(pos.closeCash(900, true, "Moedas faltando"));
    ASSERT_TRUE(pos.openCash(500));
    ASSERT_TRUE(pos.closeCash(500));
    showPage();
    EXPECT_TRUE(find("cash-closed")->isVisible());
    EXPECT_TRUE(find("cash-closings")->isVisible());
    ClosingsView* list = page->closingsList();
    // Finds a card by its key and not by its row, since rows move when a closing is added on top.
    // An unknown key gives an invalid index, checked before use.
    const auto card = [list](const QString& key) {
        for (int i = 0; i < list->model()->rowCount(); ++i)
            if (list->model()->index(i, 0).data(CashPage::closingKeyRole).toString() == key)
                return list->model()->index(i, 0);
        return QModelIndex();
    };
    const QModelIndex first = card("closing-card-1");
    const QModelIndex second = card("closing-card-2");
    ASSERT_TRUE(first.isValid() && second.isValid());
    EXPECT_LT(list->visualRect(second).y(), list->visualRect(first).y());  // newest first
    EXPECT_EQ(first.data(CashPage::closingDifferenceRole).toString(), "R$ 1,00 a menos");
    EXPECT_EQ(StatusTone(second.data(CashPage::closingToneRole).toInt()), StatusTone::good);
    EXPECT_EQ(first.data(CashPage::closingReasonRole).toString(), "Moedas faltando");
    EXPECT_TRUE(second.data(CashPage::closingReasonRole).toString().isEmpty());
    EXPECT_EQ(first.data(CashPage::closingExpectedRole).toLongLong(), 1000);
    EXPECT_EQ(first.data(CashPage::closingCountedRole).toLongLong(), 900);
    // The page scrolls, not the list: every card has its height.
    EXPECT_GE(list->height(), list->visualRect(first).bottom());
    saveShot(page, "cash-closings");

    // Opening again keeps the cards: the list is not read again.
    int resets = 0;
    // A reset would make the view drop its state and read every row again, so the count has to
    // stay at zero both on opening and on a new closing.
    QObject::connect(list->model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    ASSERT_TRUE(pos.openCash(0));
    QApplication::processEvents();
    EXPECT_EQ(resets, 0);
    // Two indexes are equal only when row, column and model agree, so the card has not moved.
    EXPECT_EQ(card("closing-card-1"), first);
    EXPECT_TRUE(list->isVisible());
    saveShot(page, "cash-open");
    // A new closing is one row more at the top.
    ASSERT_TRUE(pos.closeCash(0));
    QApplication::processEvents();
    EXPECT_EQ(resets, 0);
    EXPECT_EQ(list->model()->index(0, 0).data(CashPage::closingKeyRole).toString(), "closing-card-3");

    FakePlatformDialogs dialogs;
    dialogs.printConfirmed = true;
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Fechamento #0001");
        EXPECT_TRUE(modal->findChild<QPushButton*>("document-width-80")->isChecked());
        saveShot(modal, "cash-closing-preview");
        clickButton(modal, "Imprimir");
        clickButton(modal, "Fechar");
    });
    // The print action is an area painted in the row, not a button, so the click goes to the
    // viewport at the centre of that area. The index is looked up again because the closing added
    // on top has moved the older rows down.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->printRect(card("closing-card-1")).center());
    EXPECT_EQ(dialogs.lastJobName, "caixa-1");
    // One press of "Imprimir", one attempt in the log, under the same name as the job.
    ASSERT_EQ(management.printAttempts().size(), 1);
    EXPECT_EQ(management.printAttempts().first().at("document").as_string(), "caixa-1");
}

}  // namespace
