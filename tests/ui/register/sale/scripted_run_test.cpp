#include "sale_fixture.h"

#include <QEventLoop>
#include <QMap>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <vector>

namespace {

// A cashier's day typed in a row: scans and keys only, each burst sent once the window it is meant
// for (the sale screen, the payment, the confirmation) has the keyboard, and no sooner, as a
// cashier who looks at the screen before typing. Every sale's lines are counted at the end.
class ScriptedRun : public SaleTest {
  protected:
    struct Step {
        QString modal;  // the dialog that must have the keyboard, empty for the sale screen
        std::function<void()> keys;
    };

    QWidget window;
    Keyboard keys;
    std::vector<Step> steps;
    size_t next = 0;
    bool stuck = false;

    void SetUp() override {
        pos.openCash(10000);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new SalePage(pos, products, management, {}, &window), 1);
        window.resize(1024, 700);
        window.show();
        window.activateWindow();
        settle();
    }
    void TearDown() override {
        if (QWidget* message = PosMessageArea::of(&window, false)) message->deleteLater();
        settle();
    }

    bool ready(const QString& modal) const {
        QWidget* active = QApplication::activeModalWidget();
        if ((active ? active->objectName() : QString()) != modal) return false;
        const QWidget* expected = active ? active : &window;
        return QGuiApplication::focusWindow() == expected->windowHandle();
    }

    // One step per turn of whichever event loop runs (the dialogs' own too); the next turn is
    // asked for before the keys go, since they may open a dialog and run its loop.
    void step(int waited = 0, bool readyBefore = false) {
        if (next == steps.size()) return;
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
        const std::function<void()> keys = steps[next++].keys;
        QTimer::singleShot(0, &window, [this] { step(); });
        keys();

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
    std::vector<QMap<QString, qint64>> expected(static_cast<size_t>(salesCount));

    auto scan = [this](const QString& code) { return [this, code] { keys.scan(code); }; };
    for (int sale = 0; sale < salesCount; ++sale) {
        // One to four scans; a code that finds nothing now and then, just before a real one.
        const int count = 1 + sale % 4;
        for (int i = 0; i < count; ++i) {
            const QString& code = codes[(qsizetype(sale) * 3 + i * 2) % codes.size()];
            expected[static_cast<size_t>(sale)][productOf[code]] += code == bread ? 350 : 1;
            // The first scan of every other sale was typed into the last one's confirmation.
            if (i == 0 && sale % 2 == 1) continue;
            if (sale % 7 == 3 && i == count - 1)
                steps.push_back({QString(), scan(QStringLiteral("78900000%1").arg(sale, 5, 10, QLatin1Char('0')))});
            steps.push_back({QString(), scan(code)});
        }
        steps.push_back({QString(), [this] { keys.press(Qt::Key_F4); }});
        steps.push_back({QStringLiteral("payment-dialog"), [this] { keys.press(Qt::Key_Return); }});
        steps.push_back({QStringLiteral("payment-dialog"), [this] {
                             keys.type(QStringLiteral("100"));
                             keys.press(Qt::Key_Tab);
                             keys.press(Qt::Key_Return);
                         }});
        if (sale + 1 < salesCount && (sale + 1) % 2 == 1)
            steps.push_back({QStringLiteral("sale-confirmation"), scan(codes[(qsizetype(sale) + 1) * 3 % codes.size()])});
        else
            steps.push_back({QStringLiteral("sale-confirmation"), [this] { keys.press(Qt::Key_Return); }});
    }

    QTimer::singleShot(0, &window, [this] { step(); });
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        if (next == steps.size() && !QApplication::activeModalWidget()) loop.quit();
    });
    poll.start(5);
    loop.exec();
    settle();
    ASSERT_FALSE(stuck);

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
