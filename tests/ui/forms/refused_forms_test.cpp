// A form whose answers the engine would refuse stays open, says why, and keeps every field as
// typed: nothing closes a form for the engine to refuse what it returned.

#include "pos/controller.h"
#include "pos/management.h"
#include "pos/restaurant/restaurant.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/form_refusals.h"
#include "ui/management/management_page.h"
#include "ui/orders/modal_script.h"
#include "ui/orders/orders_workspace.h"
#include "ui/register/cash_page.h"
#include "ui/restaurant/settings/restaurant_settings_page.h"
#include "../management/row_lists.h"

#include <QComboBox>
#include <QVBoxLayout>

#include <memory>

namespace {

const Product cake{.code = "7001", .name = "Bolo de cenoura", .price = 4500, .category = ProductCategory::bakery};

class RefusedForms : public ::testing::Test {
  protected:
    RefusedForms() : pos("Ana"), management(pos, {cake}), orders(pos, management), restaurant(pos, management) {
        EXPECT_TRUE(pos.openCash(1000));
        EXPECT_TRUE(management.createTitle("Gás", 1000, true, Moment(QDate::currentDate(), QTime(0, 0)), "Contas"));
        RestaurantConfiguration& config = restaurant.configuration();
        EXPECT_TRUE(config.saveStaff("Gerente", RestaurantRole::manager, {}, {}, std::nullopt));
        EXPECT_TRUE(config.saveSection("Grelhados"));
        EXPECT_TRUE(config.saveDeliveryArea(
            {.name = "Centro", .first = "60000000", .last = "60000999", .fee = 500, .minutes = 30}, std::nullopt));
    }

    PosController pos;
    ManagementController management;
    OrdersWorkspace orders;
    RestaurantController restaurant;
};

using Screen = std::function<QWidget*(QWidget* parent)>;

QString fieldText(QWidget* form, int index) {
    auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
    if (!field) return QStringLiteral("<no field>");
    if (auto* choice = qobject_cast<QComboBox*>(field->editor())) return choice->currentText();
    return field->lineEdit()->text();
}

TEST_F(RefusedForms, StayOpenWithTheirFieldsAndSayWhy) {
    const qint64 stock = management.stockFor(cake.code);
    const Screen office = [this](QWidget* parent) {
        return new ManagementPage(management, ManagementPageOptions{}, parent);
    };
    const auto officeArea = [office](OfficeArea area) {
        return Screen([office, area](QWidget* parent) {
            auto* page = static_cast<ManagementPage*>(office(parent));
            page->selectArea(area);
            return page;
        });
    };
    const auto settings = [this](RestaurantSettingsArea area) {
        return Screen([this, area](QWidget* parent) { return new RestaurantSettingsPage(restaurant, area, {}, parent); });
    };
    const auto button = [](const QString& name) {
        return [name](QWidget* screen) {
            QAbstractButton* found = nullptr;
            for (auto* each : screen->findChildren<QAbstractButton*>())
                if ((each->objectName() == name || each->text() == name) && each->isVisible()) found = each;
            if (!found) ADD_FAILURE() << "no button " << name.toStdString();
            if (found) QTest::mouseClick(found, Qt::LeftButton);
        };
    };
    const auto row = [](const QString& key) {
        return [key](QWidget* screen) {
            flushScreens();
            if (!clickRow(screen, key)) ADD_FAILURE() << "no row " << key.toStdString();
        };
    };
    const Screen counterOrders = [this](QWidget* parent) { return orders.build(parent); };
    const Screen till = [this](QWidget* parent) { return new CashPage(pos, management, parent); };

    const struct {
        const char* form;
        Screen screen;
        std::function<void(QWidget*)> open;
        QString through;  // the option of a sheet that leads to the form
        QMap<int, QString> typed;
        QString says;
    } cases[] = {
        {"encomenda: quantidade",
         counterOrders,
         button("orders-new"),
         {},
         {{0, "Joana"}, {2, "2026-12-24"}, {3, "Rua das Flores, 10"}, {6, "999999999"}},
         "Confira a quantidade na unidade do produto."},
        {"encomenda: frete",
         counterOrders,
         button("orders-new"),
         {},
         {{0, "Joana"}, {1, "Entrega"}, {2, "2026-12-24"}, {3, "Rua das Flores, 10"}, {4, "-5"}},
         "Confira o valor do frete."},
        {"encomenda: estoque",
         counterOrders,
         button("orders-new"),
         {},
         {{0, "Joana"}, {2, "2026-12-24"}, {3, "Rua das Flores, 10"}, {6, QString::number(stock + 1)}},
         "Confira o endereço e o saldo em estoque."},
        {"conta: baixa acima do aberto",
         officeArea(OfficeArea::finance),
         row("finance-title-M1"),
         {},
         {{0, "10,01"}},
         "Informe até " + money(1000) + "."},
        {"conta: vencimento",
         officeArea(OfficeArea::finance),
         button("Lançar conta"),
         {},
         {{0, "Aluguel"}, {2, "Imóveis"}, {3, "1200"}, {4, "2026-02-30"}},
         "Informe uma data válida."},
        {"estoque: saída acima do saldo",
         officeArea(OfficeArea::stock),
         row("stock-product-7001"),
         "Ajustar estoque",
         {{0, "Saída / perda"}, {1, QString::number(stock + 1)}, {2, "Quebra"}},
         "Confira a quantidade disponível em estoque."},
        {"produto: SKU em uso",
         officeArea(OfficeArea::stock),
         button("Cadastrar produto"),
         {},
         {{0, "7001"}, {1, "Bolo de fubá"}, {4, "30"}},
         "Confira se o SKU ou código de barras já existe."},
        {"produto: oferta acima do preço",
         officeArea(OfficeArea::stock),
         button("Cadastrar produto"),
         {},
         {{0, "7002"}, {1, "Bolo de fubá"}, {4, "30"}, {6, "3"}, {7, "31"}},
         "Confira a quantidade e o preço da oferta."},
        {"contato: nome em branco",
         officeArea(OfficeArea::stock),
         button("Cadastrar contato"),
         {},
         {{0, "   "}, {1, "Fornecedor"}, {2, "CNPJ 12.345.678/0001-90"}},
         "Preencha este campo."},
        {"sangria: acima do caixa", till, button("Sangria"), {}, {{0, "10,01"}, {1, "Banco"}},
         "Confira o saldo de dinheiro no caixa."},
        {"suprimento: sem motivo", till, button("Suprimento"), {}, {{0, "50"}, {1, "  "}}, "Preencha este campo."},
        {"categoria: nome em uso",
         settings(RestaurantSettingsArea::menu),
         button("new-menu-section"),
         {},
         {{0, "grelhados"}},
         "Use um nome de categoria disponível."},
        {"entrega: faixa sobreposta",
         settings(RestaurantSettingsArea::delivery),
         button("new-delivery-area"),
         {},
         {{0, "Aldeota"}, {1, "60000-500"}, {2, "60001-500"}, {3, "2,00"}, {4, "40"}, {5, "Rui"}},
         "Confira o bairro, a faixa de CEP e áreas sobrepostas."},
        {"praça: nome em uso",
         settings(RestaurantSettingsArea::prep),
         button("new-station"),
         {},
         {{0, "cozinha"}, {2, "Balcão-58"}},
         "Use um nome diferente para a praça."},
        {"perfil: nome em uso",
         settings(RestaurantSettingsArea::team),
         button("new-staff"),
         {},
         {{0, "gerente"}, {2, "Salão"}, {3, "Noite"}},
         "Use um nome único e mantenha um perfil de gerente."},
        {"canal: um horário só",
         settings(RestaurantSettingsArea::team),
         button("channel-table"),
         {},
         {{2, "10:00"}, {4, "10"}},
         "Preencha os dois horários ou deixe ambos vazios."},
        {"mesas: faixa invertida",
         settings(RestaurantSettingsArea::floor),
         button("create-tables"),
         {},
         {{0, "50"}, {1, "40"}, {2, "2"}},
         "Confira a ordem da faixa e selecione até 100 mesas."},
    };

    for (const auto& c : cases) {
        SCOPED_TRACE(c.form);
        QWidget window;
        window.resize(1280, 800);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        QWidget* screen = c.screen(&window);
        layout->addWidget(screen);
        window.show();
        flushScreens();

        bool checked = false;
        const ModalStep form = [&](QWidget* form) {
            for (auto it = c.typed.cbegin(); it != c.typed.cend(); ++it) {
                auto* field = form->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(it.key()));
                ASSERT_TRUE(field) << it.key();
                if (auto* choice = qobject_cast<QComboBox*>(field->editor()))
                    choice->setCurrentText(it.value());
                else
                    field->lineEdit()->setText(it.value());
            }
            QTest::mouseClick(form->findChild<QPushButton*>("operation-form-confirm"), Qt::LeftButton);
            settle();
            checked = true;
            EXPECT_TRUE(form->isVisible());
            for (auto it = c.typed.cbegin(); it != c.typed.cend(); ++it) EXPECT_EQ(fieldText(form, it.key()), it.value());
            EXPECT_TRUE(formRefusals(form).contains(c.says)) << formRefusals(form).join(" | ").toStdString();
            if (form->isVisible()) QTest::mouseClick(form->findChild<QPushButton*>("operation-form-back"), Qt::LeftButton);
        };
        QList<ModalStep> steps{form};
        if (!c.through.isEmpty()) steps.prepend([&](QWidget* sheet) { clickButton(sheet, c.through); });
        runModalScript([&] { QTimer::singleShot(0, [&] { c.open(screen); }); }, steps);
        EXPECT_TRUE(checked);
        flushScreens();
        const PosMessageArea* messages = PosMessageArea::of(&window, false);
        EXPECT_TRUE(!messages || messages->currentText().isEmpty()) << messages->currentText().toStdString();
    }
    EXPECT_EQ(orders.controller().orders().size(), 0);
    EXPECT_EQ(management.stockFor(cake.code), stock);
    EXPECT_EQ(management.products().size(), 1);
    EXPECT_EQ(pos.movements().size(), 0);
}

}  // namespace
