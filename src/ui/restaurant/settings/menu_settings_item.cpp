/*
 * Edits one menu item in a dialog, working on a copy until the user publishes. startingState fills
 * an EditorState, the widgets write their changes straight into it, and changes that alter the
 * layout rebuild the whole body from it. Sub-forms for recipe components, yield, options and
 * groups also write to that state once confirmed. save() checks the state, builds a new MenuItem
 * and passes it to the configuration, closing the dialog only when that succeeds.
 */
#include "common/text_limits.h"
#include "pos/management.h"
#include "ui/common/format.h"
#include "ui/common/management_area_kit.h"
#include "ui/common/operation_form.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/money_field.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_heading_label.h"
#include "ui/restaurant/settings/menu_settings.h"

#include <QCheckBox>
#include <algorithm>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The sales channels on offer, in the order of their chips. A mode missing from this list cannot
// be switched in the editor.
const QList<std::pair<SaleMode, QString>>& channelChips() {
    static const QList<std::pair<SaleMode, QString>> chips{{SaleMode::table, QStringLiteral("Mesa")},
                                                           {SaleMode::counter, QStringLiteral("Balcão")},
                                                           {SaleMode::pickup, QStringLiteral("Retirada")},
                                                           {SaleMode::delivery, QStringLiteral("Entrega")}};
    return chips;
}

// Nothing comes back for text that is not a whole number or does not fit 64 bits. Negative numbers
// pass, so callers add their own limits.
std::optional<qint64> wholeNumber(const QString& text) {
    bool ok = false;
    const qint64 value = text.toLongLong(&ok);
    return ok ? std::optional(value) : std::nullopt;
}

// The dialog's private copy of the item; nothing reaches the engine before a successful publish.
struct EditorState {
    // Kept as typed, so half-written amounts survive a rebuild; save() does the trimming and
    // parsing.
    QString sku, name, price, cost;
    QString category;
    // 0 means the item names no station of its own; save() then leaves the item's station unset.
    qint64 station = 0;
    OrderedSet<SaleMode> channels;
    QList<MenuAddon> addons;
    QList<ModifierGroup> groups;
    // Maps a product code to its quantity for the whole recipe, counted in the way parseQuantity
    // and quantityLabel treat the product's unit.
    Recipe recipe;
    // Portions one recipe makes; editYield keeps it at 1 or more.
    qint64 yield = 1;
    bool tracksStock = false;
    bool serviceExempt = false;
    bool prepareAtCounter = false;
    // The message shown at the foot of the form. It sits in the state because the label showing it
    // is thrown away with each rebuild.
    QString error;
    bool optionsOpen = false;
    bool sheetOpen = false;
};

// For a new item the price stays blank, so save() refuses until one is entered, while cost starts
// at zero, which save() accepts. The four offered channels start switched on. For an existing item
// the optional station and recipe are flattened to 0 and an empty recipe, and save() turns them
// back.
EditorState startingState(const MenuItemPtr& item) {
    EditorState s;
    if (!item) {
        s.cost = moneyInput(0);
        s.category = displayLabel(MenuCategory::mains);
        s.channels = {SaleMode::table, SaleMode::counter, SaleMode::pickup, SaleMode::delivery};
        return s;
    }
    s.sku = item->code;
    s.name = item->name;
    s.price = moneyInput(item->price);
    s.cost = moneyInput(item->cost);
    s.category = item->sectionName();
    s.station = item->station.value_or(0);
    s.channels = item->channels;
    s.addons = item->addons;
    s.groups = item->groups;
    s.recipe = item->recipe.value_or(Recipe{});
    s.yield = item->yield;
    s.tracksStock = item->stock;
    s.serviceExempt = item->exempt;
    s.prepareAtCounter = item->prepareAtCounter;
    return s;
}

// The body is disposable and the state is not: widgets are built from state_ and write back to it,
// so a rebuild loses no input. Whatever must survive a rebuild belongs in EditorState.
class MenuEditor : public PosDialog {
  public:
    // The title tests item before it is moved, as the base is initialised first. state_ reads
    // item_, so item_ has to stay declared ahead of it.
    MenuEditor(QWidget* context, RestaurantController& controller, MenuItemPtr item)
        : PosDialog(context,
                    item ? QStringLiteral("Editar item do cardápio") : QStringLiteral("Cadastrar item"), 520),
          controller_(controller),
          item_(std::move(item)),
          state_(startingState(item_)) {
        setObjectName(QStringLiteral("menu-item-editor"));
        auto* back = addAction(QStringLiteral("Voltar"), ActionStyle::text);
        back->setObjectName(QStringLiteral("menu-editor-back"));
        connect(back, &QPushButton::clicked, this, &QDialog::reject);
        auto* publish = addAction(QStringLiteral("Publicar no cardápio"), ActionStyle::filled);
        publish->setObjectName(QStringLiteral("menu-editor-publish"));
        // Publishing goes to save() and not straight to accept(), so a refused item leaves the
        // dialog open with its message.
        connect(publish, &QPushButton::clicked, this, [this] { save(); });
        rebuild();
    }

  private:
    // Products that may go into the recipe: not the item itself, not a service, not made from others.
    QList<Product> ingredients() const {
        QList<Product> out;
        // Trimmed as in save(), so the item is recognised by the code it would be published under.
        const QString own = state_.sku.trimmed();
        for (const Product& product : controller_.management().products()) {
            if (product.code == own || product.unit == ProductUnit::service) continue;
            // A recipe that is present but empty counts as none, so such a product can still be an
            // ingredient.
            if (product.recipe && !product.recipe->isEmpty()) continue;
            out.append(product);
        }
        return out;
    }

    // Runs a sub-form; answers false when the editor closed while it was open.
    template <class Work>
    bool whileOpen(Work work) {
        // The sub-form runs its own event loop, in which the editor can be closed or destroyed.
        // The guard is tested first, because isVisible() may not be called on a destroyed editor.
        // Callers must leave without touching members when this answers false.
        QPointer<MenuEditor> guard(this);
        work();
        return guard && isVisible();
    }

    // Puts the rebuild off until control is back in the event loop, since the caller is often a
    // handler of a widget that the rebuild removes. The timer is tied to this dialog and does not
    // fire once it is destroyed.
    void changed() {
        QTimer::singleShot(0, this, [this] { rebuild(); });
    }

    // Replaces the body with one built from state_ and keeps the scroll position. The constructor
    // calls it directly for the first body; later calls come through changed().
    void rebuild() {
        const int position = scrollArea()->verticalScrollBar()->value();
        if (body_) {
            body_->hide();
            body_->setParent(nullptr);  // out of reach at once; its handler may still be running
            body_->deleteLater();
        }
        body_ = new QWidget(content());
        auto* column = new QVBoxLayout(body_);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(12);
        fill(column);
        contentLayout()->addWidget(body_);
        // During construction the dialog is not yet shown and its children appear along with it.
        // Later a new child of a visible parent stays hidden until shown explicitly.
        if (isVisible()) {
            body_->show();
            fitContent();
            // Restored one event loop turn later: until the new body is laid out, the scroll bar
            // may have too short a range and would clamp the value.
            QTimer::singleShot(0, this,
                               [this, position] { scrollArea()->verticalScrollBar()->setValue(position); });
        }
    }

    // The member pointer tells which text of the state the field edits, so one function serves
    // both SKU and name. Typing updates the state without a rebuild, which would take the focus
    // away.
    QLineEdit* textField(QVBoxLayout* column, const QString& label, const QString& key,
                         QString EditorState::*field, qsizetype limit) {
        auto* edit = new QLineEdit(state_.*field);
        edit->setMaxLength(int(limit));
        edit->setObjectName(key);
        connect(edit, &QLineEdit::textChanged, this,
                [this, field](const QString& text) { state_.*field = text; });
        column->addWidget(new PosField(label, edit));
        return edit;
    }

    // Like textField but for amounts. The text is set before the signal is connected, so filling
    // in the initial value does not write back to the state.
    void moneyField(QVBoxLayout* column, const QString& label, const QString& key,
                    QString EditorState::*field) {
        auto* input = new MoneyField(label);
        input->setText(state_.*field);
        connect(input->lineEdit(), &QLineEdit::textChanged, this,
                [this, field](const QString& text) { state_.*field = text; });
        input->lineEdit()->setObjectName(key);
        column->addWidget(input);
    }

    // The returned box lets the caller adjust it further, as fill() does for the counter option.
    QCheckBox* toggle(QVBoxLayout* column, const QString& label, const QString& key,
                      bool EditorState::*field) {
        auto* box = new QCheckBox(label);
        box->setObjectName(key);
        box->setChecked(state_.*field);
        connect(box, &QCheckBox::toggled, this, [this, field](bool on) { state_.*field = on; });
        column->addWidget(box);
        return box;
    }

    QLabel* heading(const QString& text) {
        auto* label = new PosHeadingLabel(text);
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setWeight(QFont::DemiBold);
        label->setFont(font);
        return label;
    }

    // A header that opens and closes its part of the dialog; the state keeps it across rebuilds.
    QVBoxLayout* collapsible(QVBoxLayout* column, const QString& title, const QString& key,
                             bool EditorState::*open) {
        auto* header = new QPushButton(title);
        header->setObjectName(key);
        // Push buttons in a dialog are auto-default unless told otherwise, so Enter in a field
        // could open or close this part.
        header->setAutoDefault(false);
        header->setCheckable(true);
        header->setChecked(state_.*open);
        header->setIcon(
            materialIconImage(state_.*open ? u"expand_less" : u"expand_more", QColor(PosColors::onSurface)));
        setButtonStyle(header, ActionStyle::text);
        header->setStyleSheet(QStringLiteral("text-align: left;"));
        // The open flag is flipped in the state, and the rebuild then draws the matching arrow and
        // visibility; nothing is changed on the widgets here.
        connect(header, &QPushButton::clicked, this, [this, open] {
            state_.*open = !(state_.*open);
            changed();
        });
        column->addWidget(header);
        auto* part = new QWidget;
        part->setVisible(state_.*open);
        auto* layout = new QVBoxLayout(part);
        layout->setContentsMargins(8, 0, 0, 0);
        layout->setSpacing(8);
        column->addWidget(part);
        return layout;
    }

    // A tappable row with its own remove button beside it.
    void listRow(QVBoxLayout* column, const QString& key, const QString& first, const QString& second,
                 const QString& removeTip, std::function<void()> edit, std::function<void()> remove) {
        auto* line = new QWidget;
        auto* layout = new QHBoxLayout(line);
        layout->setContentsMargins(0, 0, 0, 0);
        QAbstractButton* tap = office::tapRow(first, second, nullptr, line);
        tap->setObjectName(key);
        connect(tap, &QAbstractButton::clicked, this, [edit = std::move(edit)] { edit(); });
        layout->addWidget(tap, 1);
        auto* drop = new QToolButton(line);
        drop->setObjectName(key + QStringLiteral("-remove"));
        drop->setIcon(materialIconImage(u"delete", QColor(PosColors::muted)));
        drop->setToolTip(removeTip);
        drop->setAccessibleName(removeTip);
        drop->setAutoRaise(true);
        // The removal comes first and the rebuild after it, so the new rows are numbered from the
        // shortened list. The remove callbacks therefore need not call changed() themselves.
        connect(drop, &QToolButton::clicked, this, [this, remove = std::move(remove)] {
            remove();
            changed();
        });
        layout->addWidget(drop);
        column->addWidget(line);
    }

    void fill(QVBoxLayout* column) {
        // The code can be typed only for a new item. For an existing one it stays as startingState
        // copied it and tells save() which item to replace.
        if (!item_)
            textField(column, QStringLiteral("SKU"), QStringLiteral("menu-editor-sku"), &EditorState::sku,
                      TextLimit::code);
        textField(column, QStringLiteral("Nome"), QStringLiteral("menu-editor-name"), &EditorState::name,
                  TextLimit::name);
        moneyField(column, QStringLiteral("Preço"), QStringLiteral("menu-editor-price"), &EditorState::price);

        auto* category = new QComboBox;
        category->setObjectName(QStringLiteral("menu-editor-category"));
        category->addItems(controller_.configuration().menuSections());
        // The item's section may be missing from the configured ones; it is added so that opening
        // the editor does not move the item elsewhere.
        if (category->findText(state_.category) < 0) category->addItem(state_.category);
        category->setCurrentText(state_.category);
        connect(category, &QComboBox::currentTextChanged, this,
                [this](const QString& text) { state_.category = text; });
        column->addWidget(new PosField(QStringLiteral("Categoria"), category));

        auto* station = new QComboBox;
        station->setObjectName(QStringLiteral("menu-editor-station"));
        // Each entry carries its station id as data. The first holds 0, the value save() reads as
        // no station of its own, and the qint64 type matches what findData looks for.
        station->addItem(QStringLiteral("Usar destino da categoria ou padrão"), qint64(0));
        for (const PrepStation& prep : controller_.configuration().stations())
            station->addItem(prep.name, prep.id);
        station->setCurrentIndex(qMax(0, station->findData(state_.station)));
        // Connected after the index is set, so choosing the initial entry does not write to the
        // state.
        connect(station, &QComboBox::currentIndexChanged, this,
                [this, station](int index) { state_.station = station->itemData(index).toLongLong(); });
        column->addWidget(new PosField(QStringLiteral("Praça de preparo"), station));

        column->addWidget(heading(QStringLiteral("Canais")));
        auto* chips = new QWidget;
        auto* flow = new FlowLayout;
        chips->setLayout(flow);
        for (const auto& [mode, label] : channelChips()) {
            const SaleMode chosen = mode;
            flow->addWidget(
                office::chip(label, state_.channels.contains(mode),
                             QStringLiteral("menu-editor-channel-") +
                                 QString::fromLatin1(enumName(mode).data(), qsizetype(enumName(mode).size())),
                             chips, [this, chosen] {
                                 // remove() reports whether the mode was in the set. With table
                                 // and counter on, a click on counter removes it; a second click
                                 // finds nothing to remove and inserts it again.
                                 if (!state_.channels.remove(chosen)) state_.channels.insert(chosen);
                                 // Besides redrawing the chip, the rebuild decides anew whether
                                 // the counter preparation box below is enabled.
                                 changed();
                             }));
        }
        column->addWidget(chips);

        fillOptions(collapsible(column, QStringLiteral("Adicionais e escolhas"),
                                QStringLiteral("menu-editor-options"), &EditorState::optionsOpen));
        fillSheet(collapsible(column, QStringLiteral("Ficha técnica e estoque"),
                              QStringLiteral("menu-editor-sheet"), &EditorState::sheetOpen));

        toggle(column, QStringLiteral("Isento da taxa de serviço"), QStringLiteral("menu-editor-exempt"),
               &EditorState::serviceExempt);
        QCheckBox* counter =
            toggle(column, QStringLiteral("Enviar vendas de balcão ao preparo"),
                   QStringLiteral("menu-editor-counter-prep"), &EditorState::prepareAtCounter);
        // Sending counter sales to preparation makes sense only for an item sold at the counter.
        counter->setEnabled(state_.channels.contains(SaleMode::counter));

        if (!state_.error.isEmpty()) {
            // Plain text is set because save() puts a group name typed by the user into this
            // message.
            auto* error = new QLabel(state_.error);
            error->setObjectName(QStringLiteral("menu-editor-error"));
            error->setTextFormat(Qt::PlainText);
            error->setWordWrap(true);
            error->setStyleSheet(QStringLiteral("color: %1;").arg(QColor(PosColors::error).name()));
            column->addWidget(error);
        }
    }

    // Rows find their group or option by its index in the state. These indexes hold until the list
    // changes, and each change is followed by a rebuild that numbers the rows again.
    void fillOptions(QVBoxLayout* part) {
        for (int i = 0; i < state_.groups.size(); ++i) {
            const ModifierGroup& group = state_.groups.at(i);
            listRow(
                part, QStringLiteral("menu-editor-group-%1").arg(i), group.name,
                QStringLiteral("%1 a %2 escolhas").arg(group.min).arg(group.max),
                QStringLiteral("Remover grupo ") + group.name, [this, i] { editGroup(i); },
                [this, i] {
                    // Options refer to their group by name, so the name is taken along with the
                    // removed group and cleared from its options. They stay in the item as options
                    // without a group.
                    const QString name = state_.groups.takeAt(i).name;
                    for (MenuAddon& addon : state_.addons)
                        if (addon.group == name) addon.group.clear();
                });
        }
        for (int i = 0; i < state_.addons.size(); ++i) {
            const MenuAddon& addon = state_.addons.at(i);
            QString second = money(addon.price);
            if (!addon.group.isEmpty()) second += QStringLiteral(" · ") + addon.group;
            listRow(
                part, QStringLiteral("menu-editor-addon-%1").arg(i), addon.name, second,
                QStringLiteral("Remover opção ") + addon.name, [this, i] { editAddon(i); },
                [this, i] { state_.addons.removeAt(i); });
        }
        auto* newGroup = office::button(QStringLiteral("Novo grupo"), ActionStyle::outlined, nullptr,
                                        [this] { editGroup(std::nullopt); });
        auto* newAddon = office::button(QStringLiteral("Nova opção"), ActionStyle::outlined, nullptr,
                                        [this] { editAddon(std::nullopt); });
        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(newGroup);
        row->addWidget(newAddon);
        row->addStretch(1);
        part->addWidget(buttons);
    }

    void fillSheet(QVBoxLayout* part) {
        moneyField(part, QStringLiteral("Custo por porção"), QStringLiteral("menu-editor-cost"),
                   &EditorState::cost);
        toggle(part, QStringLiteral("Controlar saldo do item pronto"), QStringLiteral("menu-editor-stock"),
               &EditorState::tracksStock);
        const QList<Product> eligible = ingredients();
        int index = 0;
        // A component may no longer be eligible, for example when its product has since gained a
        // recipe of its own. It is still listed, by code and with the bare quantity, because the
        // unit is known only through the product.
        for (const auto& [code, quantity] : state_.recipe) {
            const QString entry = code;
            const auto product = std::find_if(eligible.begin(), eligible.end(),
                                              [&](const Product& p) { return p.code == entry; });
            const bool known = product != eligible.end();
            const QString amount =
                known ? quantityLabel(quantity, product->unit) + QLatin1Char(' ') + unitLabel(product->unit)
                      : QString::number(quantity);
            listRow(
                part, QStringLiteral("menu-editor-component-%1").arg(index++), known ? product->name : code,
                amount, QStringLiteral("Remover insumo ") + code, [this, entry] { editComponent(entry); },
                [this, entry] { state_.recipe.remove(entry); });
        }
        auto* add = office::button(QStringLiteral("Adicionar insumo"), ActionStyle::outlined, nullptr,
                                   [this] { editComponent(std::nullopt); });
        add->setObjectName(QStringLiteral("menu-editor-add-component"));
        auto* portions = office::button(QStringLiteral("Rendimento · %1 porções").arg(state_.yield),
                                        ActionStyle::outlined, nullptr, [this] { editYield(); });
        portions->setObjectName(QStringLiteral("menu-editor-yield"));
        auto* buttons = new QWidget;
        auto* row = new QHBoxLayout(buttons);
        row->setContentsMargins(0, 0, 0, 0);
        row->addWidget(add);
        row->addWidget(portions);
        row->addStretch(1);
        part->addWidget(buttons);
    }

    // Adds a component when code is empty, otherwise edits that one. The current product is
    // preselected with its quantity; if it is no longer eligible, current stays at -1 and the form
    // opens on the first product with a blank quantity.
    void editComponent(const std::optional<QString>& code) {
        const QList<Product> eligible = ingredients();
        // Without products to choose from the form would be useless, so the dialog shows where to
        // register them.
        if (eligible.isEmpty()) {
            state_.error = QStringLiteral("Cadastre os insumos em Gestão → Estoque.");
            changed();
            return;
        }
        QStringList labels;
        int current = -1;
        for (const Product& product : eligible) {
            if (code && product.code == *code) current = int(labels.size());
            // Labels are appended in the order of eligible, so an index in one list is valid in
            // the other. The code is part of the label, which tells products of the same name
            // apart.
            labels.append(
                QStringLiteral("%1 · %2 (%3)").arg(product.name, product.code, unitLabel(product.unit)));
        }
        const QString quantity =
            current >= 0 ? quantityLabel(state_.recipe.value(*code), eligible.at(current).unit) : QString();
        const auto chosenOf = [&](const QStringList& answer) -> const Product& {
            return eligible.at(qMax(0, int(labels.indexOf(answer.at(0)))));
        };
        // The unit of the chosen product decides how the text is read, so the amount can only be
        // judged from both answers. Unreadable text becomes 0, which the check below refuses
        // together with a typed zero.
        const auto amountOf = [&](const QStringList& answer) {
            return parseQuantity(answer.at(1), chosenOf(answer).unit).value_or(0);
        };
        std::optional<QStringList> answer;
        if (!whileOpen([&] {
                answer = showOperationForm(
                    this, QStringLiteral("Insumo por receita"),
                    {{.label = QStringLiteral("Insumo"), .initial = labels.at(qMax(0, current)), .options = labels},
                     {.label = QStringLiteral("Quantidade na unidade do insumo"),
                      .initial = quantity,
                      .required = true,
                      .numeric = true,
                      .maxLength = TextLimit::shortText}},
                    QStringLiteral("Salvar"), [&](const QStringList& answer) -> std::optional<FormRefusal> {
                        if (amountOf(answer) > 0) return std::nullopt;
                        return FormRefusal{.message = QStringLiteral("Confira a quantidade do insumo."), .field = 1};
                    });
            }) ||
            !answer)
            return;
        // The old entry goes first, so switching from one product to another leaves no trace of
        // the former. In the reverse order, changing just the quantity would delete the entry that
        // was just written.
        if (code) state_.recipe.remove(*code);
        state_.recipe.insert(chosenOf(*answer).code, amountOf(*answer));
        state_.error.clear();
        changed();
    }

    void editYield() {
        std::optional<QStringList> answer;
        if (!whileOpen([&] {
                answer = showOperationForm(this, QStringLiteral("Rendimento"),
                                           {{.label = QStringLiteral("Porções por receita"),
                                             .initial = QString::number(state_.yield),
                                             .required = true,
                                             .numeric = true,
                                             .validator = [](const QString& text) -> std::optional<QString> {
                                                 const auto portions = wholeNumber(text);
                                                 if (!portions || *portions < 1)
                                                     return QStringLiteral("Informe ao menos uma porção.");
                                                 return std::nullopt;
                                             }}});
            }) ||
            !answer)
            return;
        // The validator has already ensured a number of at least 1; the fallback merely keeps the
        // expression total.
        state_.yield = wholeNumber(answer->at(0)).value_or(1);
        changed();
    }

    // Adds an option when index is empty, otherwise replaces the one at that position.
    void editAddon(std::optional<int> index) {
        const MenuAddon shown = index ? state_.addons.at(*index) : MenuAddon{};
        // The first choice stands for no group and is turned into an empty name when the answer is
        // read.
        QStringList groups{QStringLiteral("Sem grupo")};
        for (const ModifierGroup& group : state_.groups) groups.append(group.name);
        // The edited option is left out, so saving it under its own name does not count as a
        // duplicate.
        const QList<MenuAddon> others = [&] {
            QList<MenuAddon> list = state_.addons;
            if (index) list.removeAt(*index);
            return list;
        }();
        std::optional<QStringList> answer;
        if (!whileOpen([&] {
                answer = showOperationForm(
                    this, index ? QStringLiteral("Editar opção") : QStringLiteral("Nova opção"),
                    {{.label = QStringLiteral("Nome"),
                      .initial = shown.name,
                      .required = true,
                      .validator = [others](const QString& text) -> std::optional<QString> {
                          // Names are compared without regard to case, so "Bacon" and "bacon"
                          // cannot both exist in one item.
                          for (const MenuAddon& addon : others)
                              if (addon.name.compare(text, Qt::CaseInsensitive) == 0)
                                  return QStringLiteral("Já existe uma opção com esse nome.");
                          return std::nullopt;
                      }},
                     {.label = QStringLiteral("Preço adicional em reais"),
                      .initial = moneyInput(shown.price),
                      .required = true,
                      .numeric = true,
                      .validator = [](const QString& text) -> std::optional<QString> {
                          if (!parseMoney(text)) return QStringLiteral("Informe um valor válido.");
                          return std::nullopt;
                      }},
                     {.label = QStringLiteral("Grupo"),
                      .initial = shown.group.isEmpty() ? groups.first() : shown.group,
                      .options = groups}});
            }) ||
            !answer)
            return;
        const QString group = answer->at(2) == groups.first() ? QString() : answer->at(2);
        const MenuAddon addon{
            .name = answer->at(0), .price = parseMoney(answer->at(1)).value_or(0), .group = group};
        if (index)
            state_.addons[*index] = addon;
        else
            state_.addons.append(addon);
        state_.error.clear();
        changed();
    }

    void editGroup(std::optional<int> index) {
        // Taken as a copy, since its old name is needed after the form to find the options that
        // belong to the group. A new group starts as 0 to 1, an optional single choice.
        const ModifierGroup shown = index ? state_.groups.at(*index) : ModifierGroup{.min = 0, .max = 1};
        QStringList others;
        // Collects the names of the other groups. Options point to groups by name, so two groups
        // with one name could not be told apart.
        for (int i = 0; i < state_.groups.size(); ++i)
            if (!index || i != *index) others.append(state_.groups.at(i).name);
        std::optional<QStringList> answer;
        if (!whileOpen([&] {
                answer = showOperationForm(
                    this, index ? QStringLiteral("Editar grupo") : QStringLiteral("Novo grupo de escolhas"),
                    {{.label = QStringLiteral("Nome do grupo"),
                      .initial = shown.name,
                      .required = true,
                      .validator = [others](const QString& text) -> std::optional<QString> {
                          if (others.contains(text, Qt::CaseInsensitive))
                              return QStringLiteral("Use um nome diferente.");
                          return std::nullopt;
                      }},
                     {.label = QStringLiteral("Mínimo"),
                      .initial = QString::number(shown.min),
                      .required = true,
                      .numeric = true},
                     {.label = QStringLiteral("Máximo"),
                      .initial = QString::number(shown.max),
                      .required = true,
                      .numeric = true}},
                    QStringLiteral("Salvar"), [](const QStringList& answer) -> std::optional<FormRefusal> {
                        // The limits depend on each other, so they are checked together when the
                        // form is confirmed. 0 to 1 and 2 to 2 pass; 2 to 1 and 0 to 0 are
                        // refused, and unreadable text becomes -1 and fails as well.
                        const qint64 min = wholeNumber(answer.at(1)).value_or(-1);
                        const qint64 max = wholeNumber(answer.at(2)).value_or(-1);
                        if (min >= 0 && max >= 1 && max >= min) return std::nullopt;
                        return FormRefusal{.message = QStringLiteral("Confira o mínimo e o máximo de escolhas.")};
                    });
            }) ||
            !answer)
            return;
        const qint64 min = wholeNumber(answer->at(1)).value_or(-1);
        const qint64 max = wholeNumber(answer->at(2)).value_or(-1);
        const ModifierGroup group{.name = answer->at(0), .min = min, .max = max};
        if (index) {
            // A renamed group takes its options along; otherwise they would keep pointing to a
            // name that no longer exists, and the count in save() would miss them.
            for (MenuAddon& addon : state_.addons)
                if (addon.group == shown.name) addon.group = group.name;
            state_.groups[*index] = group;
        } else {
            state_.groups.append(group);
        }
        state_.error.clear();
        changed();
    }

    // Checks run from the plain fields to the groups and end with the engine's own verdict. The
    // first failure shows its message and leaves the dialog open with the input intact.
    void save() {
        // The fallbacks differ on purpose of the test below: an unreadable price becomes 0 and is
        // refused like a zero price, whereas a cost of 0 is allowed, so an unreadable cost has to
        // become -1.
        const qint64 price = parseMoney(state_.price).value_or(0);
        const qint64 cost = parseMoney(state_.cost).value_or(-1);
        const QString code = state_.sku.trimmed();
        const QString name = state_.name.trimmed();
        if (code.isEmpty() || name.isEmpty() || price <= 0 || cost < 0 || state_.channels.isEmpty()) {
            fail(QStringLiteral("Confira código, nome, preço, custo e canais."));
            return;
        }
        for (const ModifierGroup& group : state_.groups) {
            // A group must hold at least as many options as a customer has to choose: a minimum of
            // 2 with one option is refused, while a minimum of 0 passes with none.
            const auto options =
                std::count_if(state_.addons.begin(), state_.addons.end(),
                              [&](const MenuAddon& addon) { return addon.group == group.name; });
            if (options < group.min) {
                fail(QStringLiteral("Cadastre mais opções para ") + group.name + QLatin1Char('.'));
                return;
            }
        }
        // The item is built from scratch, not copied from item_. A field added to MenuItem must
        // also go through EditorState, startingState and this function, or it leaves here with its
        // default value.
        MenuItem item{.code = code, .name = name, .price = price};
        // The section is first taken as a custom one, filed under mains. If its text equals the
        // label of a built-in category, that category is set and the section name cleared, so a
        // built-in one is not stored twice.
        item.category = MenuCategory::mains;
        item.section = state_.category;
        for (MenuCategory category : enumValues<MenuCategory>()) {
            if (displayLabel(category) != state_.category) continue;
            item.category = category;
            item.section.clear();
            break;
        }
        item.addons = state_.addons;
        item.channels = state_.channels;
        if (state_.station != 0) item.station = state_.station;
        item.groups = state_.groups;
        if (!state_.recipe.isEmpty()) item.recipe = state_.recipe;
        item.yield = state_.yield;
        item.stock = state_.tracksStock;
        item.exempt = state_.serviceExempt;
        item.cost = cost;
        item.unit = ProductUnit::piece;
        item.prepareAtCounter = state_.prepareAtCounter;
        // The second argument tells an edit from a new item, for which the SKU must still be free.
        // The result decides whether the dialog may close.
        if (!controller_.configuration().saveMenuItem(item, item_ != nullptr)) {
            fail(QStringLiteral("Confira se o SKU está disponível e se a ficha técnica é válida."));
            return;
        }
        accept();
    }

    // Keeps the message in the state and has it drawn by the queued rebuild. It stays until a
    // sub-form clears it or another failure replaces it.
    void fail(const QString& error) {
        state_.error = error;
        changed();
    }

    RestaurantController& controller_;
    // Null for a new item. It is kept to tell the two cases apart; edits go to state_ and never to
    // this shared object.
    MenuItemPtr item_;
    EditorState state_;
    // Clears itself when the body is destroyed, so rebuild() never touches a dead widget.
    QPointer<QWidget> body_;
};

}  // namespace

void editMenuItem(QWidget* context, RestaurantController& controller, const MenuItemPtr& item) {
    // exec() runs an event loop in which the editor may be destroyed along with its parent. The
    // QPointer is null in that case, and deleting null does nothing, so the editor is not deleted
    // twice.
    QPointer<MenuEditor> editor = new MenuEditor(context, controller, item);
    editor->exec();
    delete editor.data();
}
