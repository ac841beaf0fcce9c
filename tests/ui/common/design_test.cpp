#include "ui/common/brand_mark.h"
#include "ui/common/design.h"
#include "ui/common/empty_state.h"
#include "ui/common/key_badge.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_field.h"
#include "ui/common/money_text.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_theme.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/quantity_stepper.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/format.h"
#include "ui/ui_test_support.h"

#include <QAccessible>
#include <QDialog>
#include <QFontInfo>
#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace {

TEST(Theme, EmbeddedIconFontLoadsWithItsCodepoints) {
    ASSERT_FALSE(materialIconFamily().isEmpty());
    const QFontMetrics metrics(materialIconFont(24));
    for (const char* name : {"point_of_sale", "add", "remove", "close", "check_circle_outline", "schedule",
                             "error_outline", "radio_button_unchecked", "inbox"}) {
        const QString glyph = materialIcon(QString::fromLatin1(name));
        ASSERT_EQ(glyph.size(), 1) << name;
        EXPECT_TRUE(metrics.inFont(glyph.at(0))) << name;
    }
    EXPECT_TRUE(materialIcon(u"no_such_icon").isEmpty());
}

TEST(Theme, InstalledAsFusionWithThePaletteFontAndSheet) {
    const PosTheme theme = buildPosTheme();
    EXPECT_EQ(theme.palette.color(QPalette::Highlight), QColor(0x14, 0x5D, 0x49));
    EXPECT_EQ(theme.palette.color(QPalette::Base), QColor(Qt::white));
    EXPECT_EQ(theme.font.families().value(0), "Segoe UI");

    EXPECT_EQ(theme.styleName, "Fusion");
    EXPECT_EQ(QApplication::palette().color(QPalette::Highlight), QColor(PosColors::primary));
    EXPECT_FALSE(qApp->styleSheet().isEmpty());
    EXPECT_EQ(QLocale().name(), "pt_BR");
    // A family that exists here stands in for Segoe UI.
    const QString family = QFontInfo(QApplication::font()).family();
    EXPECT_TRUE(family == "Segoe UI" || family == "Roboto") << family.toStdString();

    QWidget window;
    auto* layout = new QHBoxLayout(&window);
    auto* button = new QPushButton("Receber", &window);
    layout->addWidget(button);
    window.show();
    EXPECT_GE(button->height(), 44);
}

TEST(Viewport, BreakpointsAndDialogInsets) {
    struct Case {
        QSize size;
        bool phone, compact;
    };
    const Case cases[] = {
        {{640, 800}, false, false}, {{639, 800}, true, true},    {{1000, 480}, false, false},
        {{1000, 479}, false, true}, {{1280, 720}, false, false}, {{360, 640}, true, true},
    };
    for (const Case& c : cases) {
        const PosViewport viewport(c.size);
        EXPECT_EQ(viewport.isPhone(), c.phone) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(viewport.compactChrome(), c.compact) << c.size.width() << "x" << c.size.height();
        EXPECT_EQ(viewport.posDialogInsets(),
                  c.compact ? std::optional(QMargins(12, 12, 12, 12)) : std::nullopt);
    }

    QWidget window;
    auto* child = new QWidget(&window);
    window.resize(639, 700);
    EXPECT_TRUE(PosViewport::of(child).isPhone());
    window.resize(640, 700);
    EXPECT_FALSE(PosViewport::of(child).isPhone());

    // Inside a dialog the rules still read the window the dialog was opened over.
    QDialog dialog(&window);
    dialog.resize(420, 300);
    auto* inDialog = new QWidget(&dialog);
    EXPECT_FALSE(PosViewport::of(inDialog).isPhone());
    EXPECT_EQ(PosViewport::of(inDialog).size(), QSize(640, 700));
    window.resize(1000, 479);
    EXPECT_TRUE(PosViewport::of(inDialog).compactChrome());
}

TEST(MoneyField, FilterKeepsOnlyEditableAmounts) {
    // Starting text, typed text, text afterwards.
    const std::tuple<QString, QString, QString> cases[] = {
        {"", "12,5", "12,5"},
        {"", "a", ""},
        {"", "-", ""},
        {"12", "x", "12"},
        {"123456789", "0", "123456789"},
        {"12,34", "5", "12,34"},
        {"12,", ",", "12,"},
        {"12.5", ",", "12.5"},
        {"", ",", ","},
        {"", "7.", "7."},
        {"", "ç", ""},
    };
    for (const auto& [start, typed, expected] : cases) {
        MoneyField field("Valor");
        field.setText(start);
        field.lineEdit()->setCursorPosition(int(start.size()));
        typeText(field.lineEdit(), typed);
        EXPECT_EQ(field.text(), expected) << start.toStdString() << " + " << typed.toStdString();
    }
}

TEST(MoneyField, ShowsPrefixAndHintAndRunsItsCallbacks) {
    QStringList changes, submits;
    auto* trailing = new QPushButton("Tudo");
    MoneyField field(
        "Valor recebido", [&](const QString& text) { changes.append(text); }, true,
        [&](const QString& text) { submits.append(text); }, trailing);
    field.show();
    EXPECT_EQ(field.lineEdit()->placeholderText(), "0,00");
    EXPECT_EQ(field.findChild<QLabel*>("field-prefix")->text(), "R$ ");
    EXPECT_EQ(field.label(), "Valor recebido");
    EXPECT_TRUE(field.isAncestorOf(trailing));
    EXPECT_TRUE(field.lineEdit()->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
    EXPECT_EQ(field.focusWidget(), field.lineEdit());

    typeText(field.lineEdit(), "7,5");
    QTest::keyClick(field.lineEdit(), Qt::Key_Return);
    EXPECT_EQ(changes, QStringList({"7", "7,", "7,5"}));
    EXPECT_EQ(submits, QStringList({"7,5"}));
    EXPECT_EQ(parseMoney(field.text()), 750);
    field.setText(moneyInput(123456));
    EXPECT_EQ(field.text(), "1234,56");
}

TEST(StatusPill, WrapsToTwoLinesAndCutsTheRest) {
    QWidget holder;
    auto* layout = new QHBoxLayout(&holder);
    auto* shortPill = new StatusPill("Aberto", StatusTone::good);
    auto* longPill = new StatusPill(
        "Conta solicitada pela mesa doze com pagamento dividido entre quatro pessoas e serviço opcional",
        StatusTone::caution);
    layout->addWidget(shortPill);
    layout->addWidget(longPill);
    holder.resize(360, 120);
    holder.show();

    EXPECT_EQ(shortPill->visibleLines(), QStringList("Aberto"));
    EXPECT_EQ(shortPill->body()->width(), shortPill->body()->sizeHint().width());
    const QStringList lines = longPill->visibleLines();
    ASSERT_EQ(lines.size(), 2);
    EXPECT_TRUE(lines[1].endsWith(QChar(0x2026))) << lines[1].toStdString();
    EXPECT_GT(longPill->body()->height(), shortPill->body()->height());
}

TEST(StatusPill, ToneColoursAndIcons) {
    const std::tuple<StatusTone, QRgb, QRgb, QString> cases[] = {
        {StatusTone::neutral, 0xFFF3F6F4, 0xFF4D6258, "radio_button_unchecked"},
        {StatusTone::good, 0xFFE7F3EC, 0xFF145D49, "check_circle_outline"},
        {StatusTone::caution, 0xFFFFF4D9, 0xFF755013, "schedule"},
        {StatusTone::bad, 0xFFFCEDEA, 0xFF9D302D, "error_outline"},
    };
    for (const auto& [tone, background, foreground, icon] : cases) {
        const ToneStyle style = toneStyle(tone);
        EXPECT_EQ(style.background, background);
        EXPECT_EQ(style.foreground, foreground);
        EXPECT_EQ(QString::fromLatin1(style.icon), icon);
        EXPECT_FALSE(materialIcon(icon).isEmpty());
    }
}

TEST(QuantityStepper, TooltipsSpokenLabelsAndCallbacks) {
    int decreased = 0, increased = 0;
    QuantityStepper one(
        "Pão francês", 1, [&] { ++decreased; }, [&] { ++increased; });
    EXPECT_EQ(one.decreaseButton()->toolTip(), "Remover uma unidade de Pão francês");
    EXPECT_EQ(one.increaseButton()->toolTip(), "Aumentar quantidade de Pão francês");
    EXPECT_EQ(one.quantityText()->text(), "1");
    EXPECT_EQ(one.quantityText()->accessibleName(), "1 unidade");
    one.show();
    QTest::mouseClick(one.decreaseButton(), Qt::LeftButton);
    QTest::mouseClick(one.increaseButton(), Qt::LeftButton);
    QTest::mouseClick(one.increaseButton(), Qt::LeftButton);
    EXPECT_EQ(decreased, 1);
    EXPECT_EQ(increased, 2);
    EXPECT_GE(one.decreaseButton()->width(), 44);
    EXPECT_GE(one.decreaseButton()->height(), 44);

    QuantityStepper three("Café", 3);
    EXPECT_EQ(three.decreaseButton()->toolTip(), "Diminuir quantidade de Café");
    EXPECT_EQ(three.quantityText()->accessibleName(), "3 unidades");
    EXPECT_FALSE(three.decreaseButton()->isEnabled());
    EXPECT_FALSE(three.increaseButton()->isEnabled());

    QuantityStepper weighed(
        "Queijo", 1250, {}, [] {}, quantityLabel(1250, ProductUnit::kilogram) + " kg");
    EXPECT_EQ(weighed.quantityText()->text(), "1,25 kg");
    EXPECT_EQ(weighed.quantityText()->accessibleName(), "1,25 kg");
    EXPECT_EQ(weighed.decreaseButton()->toolTip(), "Diminuir quantidade de Queijo");
}

TEST(PageHeading, HeadingForScreenReadersAndSmallerWhenCompact) {
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* heading = new PageHeading("Caixa", new QPushButton("Abrir caixa"));
    layout->addWidget(heading);
    window.resize(1000, 700);
    window.show();
    EXPECT_FALSE(heading->isCompact());
    const int regular = heading->titleLabel()->font().pixelSize();
    window.resize(1000, 479);
    EXPECT_TRUE(heading->isCompact());
    EXPECT_LT(heading->titleLabel()->font().pixelSize(), regular);
    window.resize(639, 800);
    EXPECT_TRUE(heading->isCompact());

    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(heading->titleLabel());
    ASSERT_NE(accessible, nullptr);
    EXPECT_EQ(accessible->role(), QAccessible::Heading);
    EXPECT_EQ(accessible->text(QAccessible::Name), "Caixa");
}

TEST(Elements, MoneyTextSummaryRowAndBadges) {
    MoneyText amount(-250, {.color = QColor(PosColors::error)});
    EXPECT_EQ(amount.text(), money(-250));
    EXPECT_TRUE(amount.alignment() & Qt::AlignRight);
    EXPECT_EQ(amount.palette().color(QPalette::WindowText), QColor(PosColors::error));

    SummaryRow plain("Subtotal", 1200), total("Total", 123456, true);
    EXPECT_EQ(total.amount()->text(), "R$ 1.234,56");
    EXPECT_EQ(total.amount()->font().weight(), QFont::Bold);
    EXPECT_EQ(plain.amount()->font().weight(), QFont::Medium);
    EXPECT_EQ(plain.labelWidget()->palette().color(QPalette::WindowText), QColor(PosColors::muted));

    KeyBadge badge("F2", true);
    EXPECT_EQ(badge.key(), "F2");
    BrandMark mark(48);
    EXPECT_EQ(mark.size(), QSize(48, 48));
    const QImage image = mark.grab().toImage();
    EXPECT_EQ(image.pixelColor(24, 3), QColor(PosColors::primary));

    EmptyState empty("inbox", "Nenhuma venda", "As vendas do dia aparecem aqui.");
    EXPECT_EQ(empty.title(), "Nenhuma venda");
    EXPECT_EQ(empty.message(), "As vendas do dia aparecem aqui.");
    EXPECT_EQ(EmptyState("inbox", "Vazio").findChild<QLabel*>("empty-state-message"), nullptr);
}

}  // namespace
