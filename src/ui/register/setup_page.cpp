/*
 * Builds the first-run form and turns what is typed there into a StoreProfile for the save
 * callback. The constructor lays out two stacked pages, the segment cards and the data form, and
 * refresh() decides which one shows from the segment in force. Input handlers change a widget or a
 * field and then call refresh(), which derives visibility, enabled state and button text from that
 * state. submit() raises saving_, checks the fields, calls the callback and waits for its future.
 * Its exits after that point go through finishSaving(), which lowers the flag and refreshes again.
 */
#include "ui/register/setup_page.h"

#include "common/text_limits.h"
#include "common/when_finished.h"
#include "ui/common/announce.h"
#include "ui/common/brand_mark.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/page_heading.h"
#include "ui/common/pos_field.h"
#include "ui/common/pos_heading_label.h"
#include "ui/common/pos_viewport.h"
#include "ui/common/status_pill.h"
#include "ui/common/surface_panel.h"
#include "ui/common/ui_logging.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Upper limit in pixels for both the content and the panel around it; a narrower window shrinks
// them below it.
constexpr int panelWidth = 480;

// The limit also cuts the initial text, since setMaxLength truncates what the field already holds.
QLineEdit* textInput(const QString& text, const QString& objectName, qsizetype limit = TextLimit::name) {
    auto* edit = new QLineEdit(text);
    edit->setMaxLength(int(limit));
    edit->setObjectName(objectName);
    return edit;
}

// Tables are offered when the segment's modes include SaleMode::table; refresh() and submit() both
// ask here, so what is shown and what is saved agree.
bool segmentHasTables(BusinessSegment segment) {
    return segmentModes(segment).contains(SaleMode::table);
}

}  // namespace

SetupPage::SetupPage(PdvEdition edition, SaveProfile onSave, QWidget* parent)
    : QWidget(parent), edition_(std::move(edition)), onSave_(std::move(onSave)) {
    setObjectName(QStringLiteral("setup-page"));
    auto* scroll = new QScrollArea;
    // Lets the page follow the width of the viewport, which the centring stretches below depend
    // on.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(scroll);

    auto* page = new QWidget;
    // The page gets its layout before setWidget, as QScrollArea requires; rows added to that
    // layout later still show.
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(16, 24, 16, 24);
    scroll->setWidget(page);

    auto* content = new QWidget;
    content->setMaximumWidth(panelWidth);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(24, 24, 24, 24);
    column->setSpacing(16);

    // Read once, so the brand mark keeps the size chosen here when the window changes later.
    const bool compact = PosViewport::of(this).compactChrome();
    auto* head = new QHBoxLayout;
    head->setSpacing(12);
    head->addWidget(new BrandMark(compact ? 32 : 48));
    auto* title = new QLabel(QStringLiteral("Quamira PDV"));
    title->setObjectName(QStringLiteral("setup-title"));
    QFont titleFont = title->font();
    titleFont.setPixelSize(22);
    titleFont.setWeight(QFont::DemiBold);
    title->setFont(titleFont);
    title->setMinimumWidth(40);
    // With its size hint ignored, the title gives way on a narrow window, down to the 40 pixels
    // set above, instead of widening the panel.
    title->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    head->addWidget(title, 1);
    head->addWidget(new StatusPill(QStringLiteral("Demonstração"), StatusTone::neutral));
    column->addLayout(head);

    stack_ = new QStackedWidget;
    column->addWidget(stack_);

    chooser_ = new QWidget;
    auto* chooserLayout = new QVBoxLayout(chooser_);
    chooserLayout->setContentsMargins(0, 0, 0, 0);
    chooserLayout->setSpacing(8);
    chooserLayout->addWidget(new PosHeadingLabel(QStringLiteral("Escolha o segmento")));
    // The cards are built even when the edition fixes the segment; refresh() then goes straight to
    // the form.
    for (BusinessSegment segment : edition_.segments) {
        const BusinessSegmentInfo& info = segmentInfo(segment);
        auto* card = new QPushButton;
        card->setObjectName(QStringLiteral("segment-") + info.title);
        card->setProperty("variant", QStringLiteral("outlined"));
        card->setMinimumHeight(64);
        auto* row = new QHBoxLayout(card);
        row->setContentsMargins(12, 8, 12, 8);
        auto* icon = new QLabel;
        icon->setPixmap(materialIconPixmap(info.icon, QColor::fromRgb(PosColors::primary), 24));
        icon->setFixedSize(40, 40);
        icon->setAlignment(Qt::AlignCenter);
        icon->setStyleSheet(QStringLiteral("background:#E7F3EC;border-radius:10px;"));
        row->addWidget(icon);
        auto* texts = new QVBoxLayout;
        auto* segTitle = new QLabel(info.title);
        QFont bold = segTitle->font();
        bold.setWeight(QFont::DemiBold);
        segTitle->setFont(bold);
        auto* description = new QLabel(info.description);
        description->setStyleSheet(QStringLiteral("color:#4D6258;"));
        texts->addWidget(segTitle);
        texts->addWidget(description);
        row->addLayout(texts, 1);
        auto* chevron = new QLabel;
        chevron->setPixmap(materialIconPixmap(u"chevron_right", QColor::fromRgb(PosColors::muted), 24));
        row->addWidget(chevron);
        // The labels cover most of the card, so they let the mouse through and a press on them
        // lands on the button.
        for (QLabel* label : {icon, segTitle, description, chevron})
            label->setAttribute(Qt::WA_TransparentForMouseEvents);
        connect(card, &QPushButton::clicked, this, [this, segment] { chooseSegment(segment); });
        chooserLayout->addWidget(card);
    }
    stack_->addWidget(chooser_);

    buildForm();
    stack_->addWidget(form_);

    // Stretches on all four sides centre the panel. It has the only stretch factor in its row, so
    // it grows to its maximum first: in a window 800 wide without a scroll bar, the margins leave
    // 768, the panel takes 480 and each side gets 144.
    pageLayout->addStretch();
    auto* centre = new QHBoxLayout;
    centre->addStretch();
    auto* panel = new SurfacePanel(content);
    panel->setMaximumWidth(panelWidth);
    // A vertical Maximum policy keeps the panel no taller than its content needs, leaving spare
    // height to the stretches.
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    centre->addWidget(panel, 1);
    centre->addStretch();
    pageLayout->addLayout(centre);
    pageLayout->addStretch();

    // Must come after buildForm(), because it dereferences the form's widgets.
    refresh();
}

void SetupPage::buildForm() {
    form_ = new QWidget;
    auto* layout = new QVBoxLayout(form_);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(12);

    // The heading is rebuilt when the segment changes, since its pill names the segment.
    segmentPillSlot_ = new QWidget;
    auto* headingLayout = new QVBoxLayout(segmentPillSlot_);
    headingLayout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(segmentPillSlot_);

    // The text is set before the signals below are connected; otherwise refresh() would run while
    // the later widgets are still null.
    name_ = textInput(QStringLiteral("Loja de demonstração"), QStringLiteral("store-name"));
    auto* nameField = new PosField(QStringLiteral("Nome"), name_);
    if (auto* icon = nameField->findChild<QLabel*>(QStringLiteral("field-prefix"))) {
        icon->setPixmap(materialIconPixmap(u"storefront", QColor::fromRgb(PosColors::muted), 20));
        icon->setContentsMargins(0, 0, 6, 0);
        icon->show();
    }
    // textEdited fires only for the user's own edits, so typing clears the last error while a
    // setText from code leaves it.
    connect(name_, &QLineEdit::textEdited, this, [this] {
        setError({});
        refresh();
    });
    // Also covers changes made from code, which keeps the start button in step with the name.
    connect(name_, &QLineEdit::textChanged, this, [this] { refresh(); });
    connect(name_, &QLineEdit::returnPressed, this, [this] { submit(); });
    layout->addWidget(nameField);

    sectionToggle_ = new QToolButton;
    sectionToggle_->setObjectName(QStringLiteral("store-section"));
    sectionToggle_->setText(QStringLiteral("Loja e operação"));
    sectionToggle_->setCheckable(true);
    sectionToggle_->setChecked(false);
    // Without this style the button would show only its arrow, as tool buttons default to the icon
    // alone.
    sectionToggle_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    sectionToggle_->setArrowType(Qt::RightArrow);
    sectionToggle_->setAutoRaise(true);
    layout->addWidget(sectionToggle_);

    section_ = new QWidget;
    auto* sectionLayout = new QVBoxLayout(section_);
    sectionLayout->setContentsMargins(0, 0, 0, 0);
    sectionLayout->setSpacing(8);
    // These values are saved as they stand when the operator never opens the section, which starts
    // closed.
    state_ = textInput(QStringLiteral("CE"), QStringLiteral("store-state"), TextLimit::shortText);
    city_ = textInput(QStringLiteral("Fortaleza"), QStringLiteral("store-city"), TextLimit::shortText);
    terminal_ = textInput(QStringLiteral("Caixa 1"), QStringLiteral("store-terminal"));
    operator_ = textInput(QStringLiteral("Operador de teste"), QStringLiteral("store-operator"));
    sectionLayout->addWidget(new PosField(QStringLiteral("UF"), state_));
    sectionLayout->addWidget(new PosField(QStringLiteral("Município"), city_));
    sectionLayout->addWidget(new PosField(QStringLiteral("Terminal"), terminal_));
    sectionLayout->addWidget(new PosField(QStringLiteral("Operador"), operator_));
    tables_ = new QCheckBox(QStringLiteral("Atendimento em mesas"));
    tables_->setObjectName(QStringLiteral("store-tables"));
    // Checked before the connection is made, since toggled would call refresh() before floorField_
    // and start_ exist. A segment without tables hides the box but leaves it checked, and submit()
    // relies on that to keep the segment's full modes.
    tables_->setChecked(true);
    connect(tables_, &QCheckBox::toggled, this, [this] { refresh(); });
    sectionLayout->addWidget(tables_);
    section_->setVisible(false);
    layout->addWidget(section_);
    connect(sectionToggle_, &QToolButton::toggled, this, [this](bool open) {
        sectionToggle_->setArrowType(open ? Qt::DownArrow : Qt::RightArrow);
        section_->setVisible(open);
    });

    floor_ = new QComboBox;
    floor_->setObjectName(QStringLiteral("store-floor"));
    // The item's data is the answer submit() stores in exampleFloor; the first item is current by
    // default, so an untouched box gives true.
    floor_->addItem(QStringLiteral("Usar salão de exemplo"), true);
    floor_->addItem(QStringLiteral("Montar meu salão"), false);
    floorField_ = new PosField(QStringLiteral("Salão"), floor_);
    layout->addWidget(floorField_);

    error_ = new QLabel;
    error_->setObjectName(QStringLiteral("setup-error"));
    // Plain text keeps any markup in a message from being interpreted.
    error_->setTextFormat(Qt::PlainText);
    error_->setWordWrap(true);
    error_->setStyleSheet(QStringLiteral("color:#9D302D;"));
    error_->setVisible(false);
    layout->addWidget(error_);

    start_ = new QPushButton;
    start_->setObjectName(QStringLiteral("setup-start"));
    start_->setProperty("variant", QStringLiteral("filled"));
    start_->setIcon(materialIconImage(u"arrow_forward", Qt::white));
    // Reversing the direction puts the arrow after the text.
    start_->setLayoutDirection(Qt::RightToLeft);
    start_->setMinimumHeight(44);
    connect(start_, &QPushButton::clicked, this, [this] { submit(); });
    layout->addWidget(start_);
}

// A segment fixed by the edition wins over the operator's choice; empty means that nothing is
// chosen yet and the cards are due.
std::optional<BusinessSegment> SetupPage::segmentInForce() const {
    if (auto fixed = edition_.fixedSegment()) return fixed;
    return chosen_;
}

// isVisible() also depends on the ancestors, so the answer is empty while the page itself is not
// shown.
QString SetupPage::errorText() const {
    return error_->isVisible() ? error_->text() : QString();
}

void SetupPage::chooseSegment(BusinessSegment segment) {
    chosen_ = segment;
    // Brings the form forward first, so that the name field is on the visible page when it takes
    // the focus.
    refresh();
    if (!PosViewport::of(this).isPhone()) name_->setFocus();
}

void SetupPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Takes the focus on the first show that has a segment; later shows leave it where the
    // operator put it. While the cards are showing, the flag stays down.
    if (!focusedOnce_ && segmentInForce() && !PosViewport::of(this).isPhone()) {
        focusedOnce_ = true;
        name_->setFocus();
    }
}

void SetupPage::refresh() {
    const auto segment = segmentInForce();
    stack_->setCurrentWidget(segment ? form_ : chooser_);
    if (segment) {
        const QString title = segmentInfo(*segment).title;
        auto* current = segmentPillSlot_->findChild<PageHeading*>();
        auto* pill = current ? qobject_cast<StatusPill*>(current->trailing()) : nullptr;
        // refresh() runs on every keystroke, so the heading is replaced only when its pill is
        // missing or names another segment.
        if (!pill || pill->label() != title) {
            if (current) current->deleteLater();
            segmentPillSlot_->layout()->addWidget(new PageHeading(
                QStringLiteral("Nome do estabelecimento"), new StatusPill(title, StatusTone::neutral)));
        }
        const bool hasTables = segmentHasTables(*segment);
        tables_->setVisible(hasTables);
        // Hiding the field doesn't reset it: submit() still reads its current item.
        floorField_->setVisible(hasTables && tables_->isChecked());
    }
    name_->setEnabled(!saving_);
    floor_->setEnabled(!saving_);
    start_->setText(saving_ ? QStringLiteral("Salvando…") : QStringLiteral("Começar"));
    // The same conditions as the guard in submit(), which repeats them because the Return key
    // doesn't pass through this button.
    start_->setEnabled(!saving_ && !name_->text().trimmed().isEmpty());
}

// An empty text hides the label; any other is also announced to assistive technology as an alert.
void SetupPage::setError(const QString& text) {
    error_->setText(text);
    error_->setVisible(!text.isEmpty());
    if (!text.isEmpty()) announce(error_, text, QAccessible::Alert);
}

void SetupPage::submit() {
    const QString name = name_->text().trimmed();
    const auto segment = segmentInForce();
    // Stops a second Return from starting another save while one is running.
    if (saving_ || name.isEmpty() || !segment) return;
    saving_ = true;
    setError({});
    refresh();

    // Anchored, so the whole text must be two letters: "ce" passes and is stored as "CE", while
    // "C" and "CEA" fail.
    static const QRegularExpression twoLetters(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2}")));
    const QString state = state_->text().trimmed();
    const QString city = city_->text().trimmed();
    const QString terminal = terminal_->text().trimmed();
    const QString operatorName = operator_->text().trimmed();
    if (!twoLetters.match(state).hasMatch() || city.isEmpty() || terminal.isEmpty() ||
        operatorName.isEmpty()) {
        setError(QStringLiteral("Confira UF, município, terminal e operador."));
        finishSaving();
        return;
    }

    const bool hasTables = segmentHasTables(*segment);
    StoreProfile profile{
        .name = name,
        .modes = tables_->isChecked() ? segmentModes(*segment) : OrderedSet<SaleMode>{SaleMode::counter},
        .state = state.toUpper(),
        .city = city,
        .terminal = terminal,
        .operator_ = operatorName,
        .tables = hasTables ? std::optional<bool>(tables_->isChecked()) : std::nullopt,
        .exampleFloor = floor_->currentData().toBool(),
    };

    // Without a callback the form just becomes usable again, with no error shown.
    if (!onSave_) {
        finishSaving();
        return;
    }
    QFuture<void> saved;
    // The callback can fail at once by throwing, or later through its future; both ways show the
    // same message and unlock the form.
    try {
        saved = onSave_(profile);
    } catch (...) {
        qCWarning(lcUiRegister) << "saving the profile failed:" << caughtError();
        setError(QStringLiteral("Não foi possível salvar. Tente novamente."));
        finishSaving();
        return;
    }
    QPointer<SetupPage> self(this);
    // saving_ stays up until this runs, so the name, the floor choice and the button remain
    // disabled meanwhile.
    whenFinished(saved, this, [self](QFuture<void> done) {
        try {
            takeFinished(done);
        } catch (...) {
            qCWarning(lcUiRegister) << "saving the profile failed:" << caughtError();
            self->setError(QStringLiteral("Não foi possível salvar. Tente novamente."));
        }
        self->finishSaving();
    });
}

void SetupPage::finishSaving() {
    saving_ = false;
    refresh();
}
