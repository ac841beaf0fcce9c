/*
 * Describes the bakery edition as one constant value: its title, storage id, single segment,
 * starting products and the labels of its two workspaces. The workspaces themselves are not made
 * here; the edition carries factories that build them once a register and a back office are there
 * to pass in.
 */
#include "ui/shell/padarias_edition.h"

#include "ui/orders/orders_workspace.h"
#include "ui/restaurant/tables_workspace.h"

namespace {

// Every product starts in the bakery category; build() changes its own copy of the coffee to
// drinks before listing it. fromUtf8 keeps the accents in names such as "Pão francês".
Product product(const char* code, const char* name, qint64 price, ProductUnit unit, qint64 cost) {
    return Product{.code = QString::fromUtf8(code),
                   .name = QString::fromUtf8(name),
                   .price = price,
                   .category = ProductCategory::bakery,
                   .unit = unit,
                   .cost = cost};
}

PdvEdition build() {
    Product cafe = product("pad-cafe", "Café coado", 680, ProductUnit::piece, 0);
    cafe.category = ProductCategory::drinks;
    return PdvEdition{
        .title = QStringLiteral("Quamira PDV Padarias e Cafés"),
        .storageId = QStringLiteral("quamira.pdv.padarias.v1"),
        .segments = {BusinessSegment::bakery},
        .products = {product("pad-misto", "Misto quente", 1490, ProductUnit::piece, 0), cafe,
                     product("pad-bolo", "Bolo de laranja · fatia", 1050, ProductUnit::piece, 0),
                     product("5101", "Pão francês", 1990, ProductUnit::kilogram, 875),
                     product("5102", "Broa de milho", 2350, ProductUnit::kilogram, 1100),
                     product("pad-encomenda", "Bolo inteiro para encomenda", 6900, ProductUnit::piece, 3400)},
        .tablesFactory =
            [](PosController& pos, ManagementController& management) {
                // Goes through withMenu() because that also connects the new controller to the
                // back office.
                return RestaurantWorkspace::withMenu(pos, management);
            },
        .ordersFactory = [](PosController& pos,
                            ManagementController& management) -> std::unique_ptr<SegmentWorkspace> {
            return std::make_unique<OrdersWorkspace>(pos, management);
        },
        .ordersLabel = QStringLiteral("Encomendas"),
        .tablesLabel = QStringLiteral("Mesas"),
    };
}

}  // namespace

const PdvEdition& padariasEdition() {
    // Built on the first call and kept until the program ends, so callers may hold on to the
    // reference.
    static const PdvEdition edition = build();
    return edition;
}
