#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"
#include "ui/common/design.h"
#include "ui/common/pos_field.h"
#include "ui/ui_test_support.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QToolButton>
#include <QLayout>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QStyleOptionComboBox>

namespace {

class OperationFormTest : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(1000, 700);
        window.show();
    }

    static PosField* field(QWidget* modal, int index) {
        return modal->findChild<PosField*>(QStringLiteral("operation-field-%1").arg(index));
    }
    static QLineEdit* edit(QWidget* modal, int index) { return field(modal, index)->lineEdit(); }

    QWidget window;
};

OperationField textField(const QString& label, bool required = false) {
    return {.label = label, .required = required};
}

TEST_F(OperationFormTest, SingleTextFieldSubmitsOnEnterWithTheTrimmedText) {
    onNextModal([](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Nova categoria");
        EXPECT_EQ(modal->focusWidget(), edit(modal, 0));
        EXPECT_EQ(modal->findChild<QWidget*>("dialog-content")->width(), 420);
        typeText(edit(modal, 0), "  pão de queijo  ");
        QTest::keyClick(edit(modal, 0), Qt::Key_Return);
    });
    EXPECT_EQ(showOperationForm(&window, "Nova categoria", {textField("Nome", true)}),
              QStringList("pão de queijo"));
}

TEST_F(OperationFormTest, LongerFormsAndChoiceFieldsNeverSubmitOnEnter) {
    onNextModal([](QWidget* modal) {
        for (QPushButton* button : modal->findChildren<QPushButton*>()) {
            EXPECT_FALSE(button->isDefault() || button->autoDefault()) << button->text().toStdString();
        }
        edit(modal, 0)->setText("Ana");
        QTest::keyClick(edit(modal, 0), Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(modal->focusWidget(), edit(modal, 1));  // Enter moves on
        edit(modal, 1)->setText("11 99999-0000");
        QTest::keyClick(edit(modal, 1), Qt::Key_Enter);
        EXPECT_TRUE(modal->isVisible());
        clickButton(modal, "Cadastrar");
    });
    EXPECT_EQ(showOperationForm(&window, "Cliente", {textField("Nome"), textField("Telefone")}, "Cadastrar"),
              QStringList({"Ana", "11 99999-0000"}));

    onNextModal([](QWidget* modal) {
        auto* combo = qobject_cast<QComboBox*>(field(modal, 0)->editor());
        combo->setFocus();
        QTest::keyClick(combo, Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        clickButton(modal, "Salvar");
    });
    EXPECT_EQ(showOperationForm(&window, "Largura", {{.label = "Bobina", .options = {"58 mm", "80 mm"}}}),
              QStringList("58 mm"));
}

// Enter goes on past a drop-down as past a field, from the last one to the confirm button.
TEST_F(OperationFormTest, EnterMovesOnPastADropDown) {
    onNextModal([](QWidget* modal) {
        auto* combo = qobject_cast<QComboBox*>(field(modal, 1)->editor());
        edit(modal, 0)->setFocus();
        QTest::keyClick(edit(modal, 0), Qt::Key_Return);
        ASSERT_EQ(modal->focusWidget(), combo);
        QTest::keyClick(combo, Qt::Key_Down);  // the closed box takes the next option
        QTest::keyClick(combo, Qt::Key_Return);
        EXPECT_FALSE(combo->view()->isVisible());
        ASSERT_EQ(modal->focusWidget(), edit(modal, 2));
        QTest::keyClick(edit(modal, 2), Qt::Key_Return);
        auto* last = qobject_cast<QComboBox*>(field(modal, 3)->editor());
        ASSERT_EQ(modal->focusWidget(), last);
        QTest::keyClick(last, Qt::Key_Enter, Qt::KeypadModifier);
        EXPECT_TRUE(modal->isVisible());
        ASSERT_EQ(modal->focusWidget(), buttonWithText(modal, "Salvar"));
        QTest::keyClick(modal->focusWidget(), Qt::Key_Return);
    });
    EXPECT_EQ(showOperationForm(&window, "Editar",
                                {textField("Nome"),
                                 {.label = "Perfil", .options = {"Operador", "Gerente"}},
                                 textField("Documento"),
                                 {.label = "Bobina", .options = {"58 mm", "80 mm"}}}),
              QStringList({"", "Gerente", "", "58 mm"}));
}

// Enter and Space press the button that has the focus; Enter in a field of a longer form only
// moves on, from the last field to the confirm button.
TEST_F(OperationFormTest, EnterAndSpacePressTheFocusedButton) {
    struct Case {
        Qt::Key key;
        const char* focused;
        bool answer;
    };
    for (const Case& c :
         {Case{Qt::Key_Return, "confirm-action", true}, Case{Qt::Key_Enter, "confirm-back", false},
          Case{Qt::Key_Space, "confirm-action", true}, Case{Qt::Key_Enter, "confirm-action", true}}) {
        onNextModal([&](QWidget* modal) {
            auto* button = modal->findChild<QPushButton*>(c.focused);
            button->setFocus(Qt::TabFocusReason);
            QTest::keyClick(button, c.key);
        });
        EXPECT_EQ(confirmPosAction(&window, "Excluir", "Excluir a categoria?", "Excluir"), c.answer)
            << c.focused << " " << c.key;
    }

    onNextModal([](QWidget* modal) {
        edit(modal, 0)->setText("Ana");
        QTest::keyClick(edit(modal, 0), Qt::Key_Return);
        QTest::keyClick(edit(modal, 1), Qt::Key_Return);
        EXPECT_TRUE(modal->isVisible());
        auto* confirm = modal->findChild<QPushButton*>("operation-form-confirm");
        ASSERT_EQ(modal->focusWidget(), confirm);
        QTest::keyClick(confirm, Qt::Key_Return);
    });
    EXPECT_EQ(showOperationForm(&window, "Cliente", {textField("Nome"), textField("Telefone")}),
              QStringList({"Ana", ""}));

    // A held key repeats: only its first press counts.
    int presses = 0;
    onNextModal([&](QWidget* modal) {
        auto* button = modal->findChild<QPushButton*>("confirm-back");
        QObject::connect(button, &QPushButton::clicked, [&] { ++presses; });
        button->setFocus(Qt::TabFocusReason);
        QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QString(), true);
        QApplication::sendEvent(button, &repeat);
        EXPECT_TRUE(modal->isVisible());
        QTest::keyClick(button, Qt::Key_Return);
    });
    EXPECT_FALSE(confirmPosAction(&window, "Excluir", "Excluir a categoria?", "Excluir"));
    EXPECT_EQ(presses, 1);
}

TEST_F(OperationFormTest, RequiredAndValidatedFieldsShowTheirErrorsUnderTheField) {
    QStringList validated;
    const QList<OperationField> fields = {
        textField("Nome", true),
        {.label = "Observação"},
        {.label = "Preço",
         .numeric = true,
         .validator = [&](const QString& text) -> std::optional<QString> {
             validated.append(text);
             if (parseMoney(text).value_or(0) <= 0) return QStringLiteral("Confira o preço.");
             return std::nullopt;
         }},
    };
    onNextModal([](QWidget* modal) {
        EXPECT_TRUE(edit(modal, 2)->inputMethodHints() & Qt::ImhFormattedNumbersOnly);
        edit(modal, 0)->setText("   ");
        edit(modal, 1)->setText("   ");
        edit(modal, 2)->setText(" abc ");
        clickButton(modal, "Salvar");
        EXPECT_TRUE(modal->isVisible());
        EXPECT_EQ(field(modal, 0)->errorText(), "Preencha este campo.");
        EXPECT_EQ(field(modal, 1)->errorText(), "");
        EXPECT_EQ(field(modal, 2)->errorText(), "Confira o preço.");
        EXPECT_EQ(edit(modal, 2)->text(), " abc ");  // texts stay as typed

        // Errors stay until the next submit, which works them out again.
        edit(modal, 0)->setText(" Bolo ");
        EXPECT_EQ(field(modal, 0)->errorText(), "Preencha este campo.");
        edit(modal, 2)->setText(" 12,50 ");
        clickButton(modal, "Salvar");
    });
    EXPECT_EQ(showOperationForm(&window, "Produto", fields), QStringList({"Bolo", "", "12,50"}));
    EXPECT_EQ(validated, QStringList({"abc", "12,50"}));
}

TEST_F(OperationFormTest, ChoiceFieldsStartOnTheirInitialOptionOrTheFirst) {
    const QList<OperationField> fields = {
        {.label = "Forma", .initial = "Pix", .options = {"Dinheiro", "Pix", "Cartão"}},
        {.label = "Bobina", .initial = "120 mm", .options = {"58 mm", "80 mm"}},
        {.label = "Motivo", .initial = "Troca", .options = {"Defeito", "Troca"}},
    };
    onNextModal([](QWidget* modal) {
        EXPECT_EQ(qobject_cast<QComboBox*>(field(modal, 0)->editor())->currentText(), "Pix");
        EXPECT_EQ(qobject_cast<QComboBox*>(field(modal, 1)->editor())->currentText(), "58 mm");
        qobject_cast<QComboBox*>(field(modal, 2)->editor())->setCurrentIndex(0);
        clickButton(modal, "Salvar");
    });
    EXPECT_EQ(showOperationForm(&window, "Escolhas", fields), QStringList({"Pix", "58 mm", "Defeito"}));
}

TEST_F(OperationFormTest, LongOptionsStayOnOneLineCutWithAnEllipsisAtTheEnd) {
    window.resize(390, 700);
    const QString name = "Maria Aparecida dos Santos Oliveira Ferreira da Silva Souza";
    onNextModal([&](QWidget* modal) {
        auto* combo = qobject_cast<QComboBox*>(field(modal, 0)->editor());
        ASSERT_NE(combo, nullptr);
        // The field looks as if its option were the text cut at the end to the field's width.
        QStyleOptionComboBox option;
        option.initFrom(combo);
        option.frame = combo->hasFrame();
        const QRect text =
            combo->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, combo);
        const QString cut = combo->fontMetrics().elidedText(name, Qt::ElideRight, text.width() - 2);
        ASSERT_TRUE(cut.endsWith(QChar(0x2026))) << cut.toStdString();
        const QImage shown = combo->grab().toImage();
        combo->setItemText(0, cut);
        EXPECT_EQ(combo->grab().toImage(), shown);
        combo->setItemText(0, name);

        combo->showPopup();
        EXPECT_LE(combo->view()->window()->width(), combo->width());
        combo->hidePopup();
        clickButton(modal, "Voltar");
    });
    showOperationForm(&window, "Cliente", {{.label = "Cliente", .options = {name, "Balcão"}}});
}

TEST_F(OperationFormTest, TextsShowAsTypedNeverAsMarkup) {
    const QString tagged = "<b>Bolo</b> & <i>café</i>";
    onNextModal([&](QWidget* modal) {
        for (const char* name : {"dialog-title", "confirm-message"}) {
            EXPECT_EQ(modal->findChild<QLabel*>(name)->textFormat(), Qt::PlainText) << name;
        }
        clickButton(modal, "Voltar");
    });
    confirmPosAction(&window, "Excluir", tagged, tagged, true);

    onNextModal([&](QWidget* modal) {
        clickButton(modal, "Salvar");
        for (const char* name : {"field-label", "field-error"}) {
            QLabel* label = field(modal, 0)->findChild<QLabel*>(name);
            EXPECT_EQ(label->text(), tagged);
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << name;
        }
        clickButton(modal, "Voltar");
    });
    showOperationForm(
        &window, "Produto",
        {{.label = tagged, .validator = [&](const QString&) -> std::optional<QString> { return tagged; }}});

    posMessage(&window, tagged);
    auto* message = PosMessageArea::of(&window)->findChild<QLabel*>("pos-message-text");
    EXPECT_EQ(message->text(), tagged);
    EXPECT_EQ(message->textFormat(), Qt::PlainText);
    PosMessageArea::of(&window)->dismiss();
}

TEST_F(OperationFormTest, FirstFieldTakesFocusOnlyOnWideWindows) {
    const auto focusOnOpening = [this](QSize size, const QList<OperationField>& fields) {
        window.resize(size);
        bool fieldFocused = false;
        onNextModal([&](QWidget* modal) {
            QWidget* focused = modal->focusWidget();
            fieldFocused = qobject_cast<QLineEdit*>(focused) || qobject_cast<QComboBox*>(focused);
            clickButton(modal, "Voltar");
        });
        showOperationForm(&window, "Foco", fields);
        return fieldFocused;
    };
    const QList<OperationField> texts = {textField("Nome"), textField("Código")};
    EXPECT_TRUE(focusOnOpening({640, 700}, texts));
    EXPECT_FALSE(focusOnOpening({639, 700}, texts));
    EXPECT_TRUE(focusOnOpening({1000, 700}, {{.label = "Tipo", .options = {"A", "B"}}, textField("Nome")}));
    EXPECT_FALSE(focusOnOpening({639, 700}, {{.label = "Tipo", .options = {"A", "B"}}, textField("Nome")}));
}

TEST_F(OperationFormTest, GoingBackAnswersNothing) {
    const QList<OperationField> fields = {textField("Nome", true)};
    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* modal) { clickButton(modal, "Voltar"); },
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
        [](QWidget* modal) { modal->close(); },
    };
    for (const auto& way : ways) {
        onNextModal([&](QWidget* modal) {
            edit(modal, 0)->setText("Ana");
            way(modal);
        });
        EXPECT_EQ(showOperationForm(&window, "Cliente", fields), std::nullopt);
    }
}

TEST_F(OperationFormTest, DialogsTakeTheCompactInsetOnSmallWindows) {
    const auto marginOf = [this](QSize size) {
        window.resize(size);
        QMargins margins;
        onNextModal([&](QWidget* modal) {
            margins = modal->layout()->contentsMargins();
            clickButton(modal, "Voltar");
        });
        confirmPosAction(&window, "Sair", "Sair da tela?", "Sair");
        return margins;
    };
    EXPECT_EQ(marginOf({1000, 479}), QMargins(12, 12, 12, 12));
    EXPECT_EQ(marginOf({360, 700}), QMargins(12, 12, 12, 12));
    EXPECT_EQ(marginOf({1000, 480}).left(), PosDialog::defaultMargin);
}

// The colour in the middle of a button, away from its text.
QColor buttonFill(QPushButton* button) {
    const QImage image = button->grab().toImage();
    return image.pixelColor(4, image.height() / 2);
}

TEST_F(OperationFormTest, ConfirmationAnswersTrueOnlyForItsButton) {
    QColor fill;
    onNextModal([&](QWidget* modal) {
        EXPECT_EQ(modal->findChild<QLabel*>("dialog-title")->text(), "Cancelar venda?");
        EXPECT_EQ(modal->findChild<QLabel*>("confirm-message")->text(),
                  "Os itens da venda serão descartados.");
        fill = buttonFill(buttonWithText(modal, "Cancelar venda"));
        clickButton(modal, "Cancelar venda");
    });
    EXPECT_TRUE(confirmPosAction(&window, "Cancelar venda", "Os itens da venda serão descartados.",
                                 "Cancelar venda?", true));
    EXPECT_EQ(fill, QColor(PosColors::error));

    onNextModal([&](QWidget* modal) {
        fill = buttonFill(buttonWithText(modal, "Reiniciar"));
        clickButton(modal, "Reiniciar");
    });
    EXPECT_TRUE(
        confirmPosAction(&window, "Reiniciar", "Os dados locais serão apagados.", "Reiniciar demonstração?"));
    EXPECT_EQ(fill, QColor(PosColors::primary));

    const std::function<void(QWidget*)> ways[] = {
        [](QWidget* modal) { clickButton(modal, "Voltar"); },
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Escape); },
        [](QWidget* modal) { QTest::keyClick(modal, Qt::Key_Return); },  // no default button
        [](QWidget* modal) { modal->close(); },
    };
    for (const auto& way : ways) {
        onNextModal([&](QWidget* modal) {
            way(modal);
            if (modal->isVisible()) clickButton(modal, "Voltar");
        });
        EXPECT_FALSE(
            confirmPosAction(&window, "Restaurar", "Substituir os dados?", "Restaurar backup?", true));
    }
}

TEST_F(OperationFormTest, FloatingMessagesQueueAtTheBottomOfTheWindow) {
    window.resize(400, 700);
    posMessage(&window, "Confira o valor recebido.");
    posMessage(&window, "Venda #0012 registrada.");
    PosMessageArea* area = PosMessageArea::of(&window, false);
    ASSERT_NE(area, nullptr);
    EXPECT_TRUE(area->isVisible());
    EXPECT_EQ(area->currentText(), "Confira o valor recebido.");
    EXPECT_EQ(area->pendingTexts(), QStringList("Venda #0012 registrada."));
    EXPECT_EQ(area->geometry().left(), 12);
    EXPECT_EQ(window.width() - area->geometry().right() - 1, 12);
    EXPECT_EQ(window.height() - area->geometry().bottom() - 1, 56);

    // A screen that puts new content on the window does not cover the message.
    auto* content = new QWidget(&window);
    content->setGeometry(window.rect());
    content->show();
    QWidget* onTop = window.childAt(area->geometry().center());
    EXPECT_TRUE(onTop == area || area->isAncestorOf(onTop));

    QTest::mouseClick(area->closeButton(), Qt::LeftButton);
    EXPECT_EQ(area->currentText(), "Venda #0012 registrada.");
    window.resize(1200, 800);  // the message follows the window
    EXPECT_LE(area->width(), PosMessageArea::maxWidth);
    EXPECT_EQ(area->geometry().center().x(), window.rect().center().x());
    EXPECT_EQ(window.height() - area->geometry().bottom() - 1, PosMessageArea::bottomMargin);
    area->dismiss();
    EXPECT_FALSE(area->isVisible());
}

TEST(PlatformDialogs, FakesStandInForTheSystemDialogsAndRestoreThem) {
    {
        FakePlatformDialogs fake;
        fake.fileToOpen = fake.filePath("backup.json");
        EXPECT_EQ(
            platformDialogs().chooseFileToOpen(nullptr, "Abrir", {{"JSON", {"application/json"}, {"json"}}}),
            fake.filePath("backup.json"));
        EXPECT_EQ(fake.lastFilters.value(0).extensions, QStringList("json"));
        fake.pathToSave = std::nullopt;
        EXPECT_EQ(platformDialogs().choosePathToSave(nullptr, "Salvar", "vendas.csv"), std::nullopt);
        EXPECT_EQ(fake.lastSuggestedName, "vendas.csv");

        QPrinter printer;
        printer.setDocName("venda-12");
        ASSERT_TRUE(platformDialogs().choosePrinter(nullptr, printer));
        EXPECT_EQ(fake.lastJobName, "venda-12");
        QPainter painter;
        ASSERT_TRUE(painter.begin(&printer));
        painter.drawText(100, 100, "Comprovante");
        painter.end();
        EXPECT_GT(QFileInfo(fake.printOutputPath).size(), 0);
        fake.printConfirmed = false;
        EXPECT_FALSE(platformDialogs().choosePrinter(nullptr, printer));
        EXPECT_EQ(fake.printCalls, 2);
    }
    // The system's dialogs are back.
    EXPECT_TRUE(platformDialogs().chooseFileToOpen);
    EXPECT_TRUE(platformDialogs().choosePrinter);
}

// A new user may have no Documents folder: the save dialog then starts in the home folder, with
// the suggested name, never in the program's folder.
TEST(PlatformDialogs, SaveDialogsStartInDocumentsOrTheHomeFolder) {
    QTemporaryDir home;
    const QByteArray savedHome = qgetenv("HOME"), savedConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(home.filePath(".config")));
    QWidget window;
    window.resize(800, 600);
    window.show();
    const auto startsIn = [&] {
        QString folder, name;
        onNextModal([&](QWidget* modal) {
            if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
                folder = QFileInfo(dialog->directory().absolutePath()).canonicalFilePath();
                name = dialog->selectedFiles().value(0).section(QLatin1Char('/'), -1);
            }
            modal->close();
        });
        systemPlatformDialogs().choosePathToSave(&window, "Exportar CSV", "vendas.csv");
        return std::pair{folder, name};
    };
    const QString homePath = QFileInfo(home.path()).canonicalFilePath();
    EXPECT_EQ(startsIn(), std::pair(homePath, QStringLiteral("vendas.csv")));
    ASSERT_TRUE(QDir(home.path()).mkdir("Documents"));
    EXPECT_EQ(startsIn(), std::pair(homePath + "/Documents", QStringLiteral("vendas.csv")));
    qputenv("HOME", savedHome);
    if (savedConfig.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", savedConfig);
}

}  // namespace
