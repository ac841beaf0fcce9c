#include "sale_fixture.h"
#include "ui/register/sale_confirmation.h"

#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <vector>

namespace {

// A cashier's day typed in a row: scans and keys only, each burst sent once the window it is meant
// for (the sale screen, the payment, the confirmation) has the keyboard, and no sooner, as a
// cashier who looks at the screen before typing. Every sale's lines are counted at the end.
// The next customer's first product is typed into every confirmation: mostly scanned, a few times
// typed by hand at a slow pace, the event loop running between the keys. The keyboard must stay in
// the sale's window meanwhile: a key sent while another window takes it may be lost on a real screen.
class ScriptedRun : public SaleTest {
  protected:
    static inline const QString confirmation = QStringLiteral("sale-confirmation");
    struct Step {
        QString modal;  // the dialog that must have the keyboard, empty for the sale screen
        std::function<void()> keys;
    };

    QWidget window;
    SalePage* sale = nullptr;
    Keyboard keys;
    std::vector<Step> steps;
    size_t next = 0;
    bool stuck = false;
    bool typing = false;  // a slow typist's keys are still coming
    int crossed = 0;      // keys of a confirmation step that found another window with the keyboard
    int typedSlowly = 0;

    void SetUp() override {
        pos.openCash(10000);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        sale = new SalePage(pos, products, management, {}, &window);
        layout->addWidget(sale, 1);
        window.resize(1024, 700);
        window.show();
        window.activateWindow();
        settle();
    }
    void TearDown() override {
        if (QWidget* message = PosMessageArea::of(&window, false)) message->deleteLater();
        settle();
    }

    bool confirming() const { return sale->confirmation() && sale->confirmation()->isVisible(); }
    bool inSaleWindow() const { return QGuiApplication::focusWindow() == window.windowHandle(); }

    bool ready(const QString& modal) const {
        QWidget* active = QApplication::activeModalWidget();
        // The confirmation shows inside the sale's window.
        if (modal == confirmation) return !active && inSaleWindow() && confirming();
        if ((active ? active->objectName() : QString()) != modal) return false;
        const QWidget* expected = active ? active : &window;
        return QGuiApplication::focusWindow() == expected->windowHandle();
    }

    // One step per turn of whichever event loop runs (the dialogs' own too); the next turn is
    // asked for before the keys go, since they may open a dialog and run its loop.
    void step(int waited = 0, bool readyBefore = false) {
        if (next == steps.size()) return;
        if (typing) {
            QTimer::singleShot(1, &window, [this] { step(); });
            return;
        }
        // Ready in two turns in a row: the window has been drawn once, as the cashier saw it.
        const bool readyNow = ready(steps[next].modal);
        if (!readyNow || !readyBefore) {
            if (waited > 5000) {
                stuck = true;
                QWidget* active = QApplication::activeModalWidget();
                ADD_FAILURE() << "step " << next << " waited for " << steps[next].modal.toStdString() << " under "
                              << (active ? active->objectName().toStdString() : std::string("the sale screen"))
                              << ", keyboard on "
                              << (QApplication::focusWidget() ? QApplication::focusWidget()->objectName().toStdString()
                                                              : std::string("nothing"));
                if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) dialog->reject();
                next = steps.size();
                return;
            }
            QTimer::singleShot(1, &window, [this, waited, readyNow] { step(waited + 1, readyNow); });
            return;
        }
        const Step& now = steps[next++];
        const std::function<void()> keys = now.keys;
        const bool intoConfirmation = now.modal == confirmation;
        QTimer::singleShot(0, &window, [this] { step(); });
        keys();
        if (intoConfirmation && !inSaleWindow()) ++crossed;
    }

    // A cashier typing a name by hand into the confirmation, pace ms between keys, then Enter.
    std::function<void()> typeSlowly(const QString& text, int pace) {
        return [this, text, pace] {
            typing = true;
            // Each key's timer keeps the typist alive until the next key.
            auto typeFrom = std::make_shared<std::function<void(qsizetype)>>();
            *typeFrom = [this, text, pace, typist = std::weak_ptr(typeFrom)](qsizetype at) {
                if (!inSaleWindow()) ++crossed;
                if (at == text.size()) {
                    keys.press(Qt::Key_Return, QStringLiteral("\r"));
                    ++typedSlowly;
                    typing = false;
                    return;
                }
                keys.type(text.mid(at, 1));
                QTimer::singleShot(pace, &window, [self = typist.lock(), at] { (*self)(at + 1); });
            };
            (*typeFrom)(0);
        };
    }
};

TEST_F(ScriptedRun, EverySaleOfScansAndKeysKeepsAllItsLines) {
    const QString cafe = QStringLiteral("7891000100103"), cappuccino = QStringLiteral("7891000100110");
    const QString bread = scaleLabel(QStringLiteral("1001"), 350);
    const QStringList codes{cafe, cappuccino, QStringLiteral("4001"), QStringLiteral("3002"), bread};
    const QMap<QString, QString> productOf{{cafe, QStringLiteral("2001")},
                                           {cappuccino, QStringLiteral("2002")},
                                           {QStringLiteral("4001"), QStringLiteral("4001")},
                                           {QStringLiteral("3002"), QStringLiteral("3002")},
                                           {bread, QStringLiteral("1001")}};
    // A few hundred sales, as a lost key shows only now and then; a sale costs about a tenth of a
    // second in the sanitized build. PDV_SCRIPTED_SALES sets another count.
    const int salesCount = qEnvironmentVariableIntValue("PDV_SCRIPTED_SALES") > 0
                               ? qEnvironmentVariableIntValue("PDV_SCRIPTED_SALES")
                               : 200;
    // The paces of a hand typing "bolo" into the confirmation, in the first sales after the first.
    const std::vector<int> paces{150, 300, 500, 900};
    std::vector<QMap<QString, qint64>> expected(static_cast<size_t>(salesCount));

    auto scan = [this](const QString& code) { return [this, code] { keys.scan(code); }; };
    int slowly = 0;
    for (int sale = 0; sale < salesCount; ++sale) {
        const size_t pace = static_cast<size_t>(sale - 1);
        const bool byHand = sale >= 1 && pace < paces.size();
        // One to four scans; a code that finds nothing now and then, just before a real one.
        const int count = 1 + sale % 4;
        for (int i = 0; i < count; ++i) {
            const QString& code = byHand && i == 0 ? QStringLiteral("4001")
                                                   : codes[(qsizetype(sale) * 3 + i * 2) % codes.size()];
            expected[static_cast<size_t>(sale)][productOf[code]] += code == bread ? 350 : 1;
            // The first product of every sale after the first was typed into the last one's confirmation.
            if (i == 0 && sale > 0) continue;
            if (sale % 7 == 3 && i == count - 1)
                steps.push_back({QString(), scan(QStringLiteral("78900000%1").arg(sale, 5, 10, QLatin1Char('0')))});
            steps.push_back({QString(), scan(code)});
        }
        steps.push_back({QString(), [this] { keys.press(Qt::Key_F4); }});
        steps.push_back({QStringLiteral("payment-dialog"), [this] { keys.press(Qt::Key_Return); }});
        steps.push_back({QStringLiteral("payment-dialog"), [this] {
                             keys.type(QStringLiteral("100"));
                             keys.press(Qt::Key_Return);  // on to "Confirmar recebimento"
                             keys.press(Qt::Key_Return);
                         }});
        if (sale + 1 == salesCount) {
            steps.push_back({confirmation, [this] { keys.press(Qt::Key_Return); }});
        } else if (const size_t nextPace = static_cast<size_t>(sale); nextPace < paces.size()) {
            steps.push_back({confirmation, typeSlowly(QStringLiteral("bolo"), paces[nextPace])});
            ++slowly;
        } else {
            steps.push_back({confirmation, scan(codes[(qsizetype(sale) + 1) * 3 % codes.size()])});
        }
    }

    QTimer::singleShot(0, &window, [this] { step(); });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (next == steps.size() && !typing && !QApplication::activeModalWidget()) loop.quit();
    });
    poll.start(5);
    loop.exec();
    settle();
    ASSERT_FALSE(stuck);
    EXPECT_EQ(typedSlowly, slowly);
    EXPECT_EQ(crossed, 0) << "keys sent while another window had the keyboard";

    const QList<SaleRecordPtr>& sales = pos.recordedSales();
    ASSERT_EQ(sales.size(), salesCount);
    for (int i = 0; i < salesCount; ++i) {
        SCOPED_TRACE(i);
        QMap<QString, qint64> lines;
        for (const SaleLine& line : sales[i]->sale.lines) lines[line.product.code] += line.quantity;
        EXPECT_EQ(sales[i]->sale.status, SaleStatus::completed);
        EXPECT_EQ(lines, expected[static_cast<size_t>(i)]);
    }
    EXPECT_FALSE(pos.draft());
}

}  // namespace
