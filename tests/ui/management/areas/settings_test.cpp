/*
 * Drives the settings area and the backup restore flow through their widgets and compares the
 * visible texts, the management state and the text handed to the restore callback. Forms and
 * confirmations are modal, so a test queues its answer with onNextModal before the click that
 * opens the dialog and checks the result afterwards. Restore outcomes reach the user as a floating
 * message on the window, which the tests wait for and dismiss before the next round. Platform file
 * and print dialogs are replaced by a fake, so paths and filters can be set and read directly.
 */
#include "fixture.h"
#include "common/format_error.h"
#include "common/storage_error.h"
#include "ui/common/pos_field.h"
#include "ui/common/surface_panel.h"

#include <QFile>
#include <QPromise>

namespace {

// A future that has already completed, for restores that succeed at once. The promise has to be
// finished before it goes out of scope, because destroying an unfinished QPromise cancels its
// future.
QFuture<void> finished() {
    QPromise<void> promise;
    promise.start();
    promise.finish();
    return promise.future();
}

// Object names of the visible panels in child order. Pending deletions are flushed first, so
// panels discarded by a rebuild are not listed beside their replacements. isVisible also depends
// on the parents, so the area must be shown before this is called.
QStringList panelKeys(QWidget* area) {
    flushDeletes();
    QStringList keys;
    for (QWidget* panel : area->findChildren<SurfacePanel*>())
        if (panel->isVisible()) keys.append(panel->objectName());
    return keys;
}

}  // namespace

class SettingsAreaTest : public OfficeFixture {};

TEST_F(SettingsAreaTest, PanelsFollowTheShellsOptions) {
    // With just a storage label, the restaurant panel and both backup buttons are absent: each of
    // them depends on its callback being supplied.
    auto* bare = show(new SettingsArea(management, {.storageLabel = "Sessão de teste"}));
    EXPECT_EQ(panelKeys(bare), (QStringList{"settings-store", "settings-device", "settings-prints"}));
    EXPECT_EQ(panelTexts(bare, "settings-device"), (QStringList{"Dados do dispositivo", "Sessão de teste"}));
    EXPECT_EQ(visibleButtons(bare), (QStringList{"Editar configuração", "Testar impressora"}));
    EXPECT_EQ(panelTexts(bare, "settings-store"),
              (QStringList{"Loja e operador", "Emitente de demonstração · Fortaleza/CE",
                           "Caixa 1 · Ana · Operador de teste"}));

    // Filled in by the callback with the widget it receives, which shows that the area passes
    // itself as the context.
    QWidget* configuredFrom = nullptr;
    auto* full = show(new SettingsArea(
        management, {.onExportBackup = [] { return QByteArray("{}"); },
                     .onImportBackup = [](const QString&) { return finished(); },
                     .storageLabel = "Dados salvos neste dispositivo",
                     .onConfigureRestaurant = [&](QWidget* context) { configuredFrom = context; }}));
    EXPECT_EQ(panelKeys(full),
              (QStringList{"settings-restaurant", "settings-store", "settings-device", "settings-prints"}));
    EXPECT_EQ(visibleButtons(full), (QStringList{"Editar configuração", "Testar impressora",
                                                 "Exportar backup", "Restaurar backup"}));
    QTest::mouseClick(full->findChild<QAbstractButton*>("settings-tables"), Qt::LeftButton);
    EXPECT_EQ(configuredFrom, full);
}

TEST_F(SettingsAreaTest, SettingsFormChecksTheStateAndSavesEveryAnswer) {
    auto* area = show(new SettingsArea(management, {.storageLabel = "Sessão de teste"}));
    // Queued before the click on "Editar configuração", since the form is modal and the
    // expectations after that click read what it saved.
    onNextModal([&](QWidget* form) {
        // Editors 0 to 4 are line edits in this order, so the state is editor 1 and the operator
        // editor 4. Editors 5 and 6 are the combo boxes for role and paper width.
        const QStringList expected{"Emitente de demonstração", "CE", "Fortaleza", "Caixa 1", "Ana"};
        for (int i = 0; i < expected.size(); ++i)
            EXPECT_EQ(qobject_cast<QLineEdit*>(formEditor(form, i))->text(), expected[i]);
        EXPECT_EQ(qobject_cast<QComboBox*>(formEditor(form, 5))->currentText(), "Operador");
        EXPECT_EQ(qobject_cast<QComboBox*>(formEditor(form, 6))->currentText(), "80 mm");
        auto* state = qobject_cast<QLineEdit*>(formEditor(form, 1));
        auto* field = form->findChild<PosField*>("operation-field-1");
        // One value with a digit, one with three letters, and one with a non-ASCII letter and a
        // space. The form has to stay open after each refusal, because the next round types into
        // the same editor.
        for (const QString refused : {"C3", "CEA", "Ç E"}) {
            state->setText(refused);
            clickButton(form, "Salvar");
            EXPECT_EQ(field->errorText(), "Informe a sigla da UF.") << refused.toStdString();
        }
        // The surrounding spaces and lower case are accepted and normalised: " rj " is stored as
        // "RJ".
        state->setText(" rj ");
        qobject_cast<QLineEdit*>(formEditor(form, 4))->setText("Bia");
        qobject_cast<QComboBox*>(formEditor(form, 5))->setCurrentText("Gerente");
        qobject_cast<QComboBox*>(formEditor(form, 6))->setCurrentText("58 mm");
        clickButton(form, "Salvar");
    });
    clickButton(area, "Editar configuração");
    EXPECT_EQ(management.state(), "RJ");
    EXPECT_EQ(management.operatorName(), "Bia");
    EXPECT_TRUE(management.manager());
    EXPECT_EQ(management.printWidth(), 58);
    // Index 2 follows the panel title and the issuer line, so this is the till line, redrawn in
    // the same area after the save.
    EXPECT_EQ(panelTexts(area, "settings-store")[2], "Caixa 1 · Bia · Gerente de teste");
}

TEST_F(SettingsAreaTest, ListsTheNewestFortyPrintAttempts) {
    auto* area = show(new SettingsArea(management, {.storageLabel = "Sessão de teste"}));
    EXPECT_EQ(panelTexts(area, "settings-prints"),
              (QStringList{"Tentativas de impressão", "Nenhuma tentativa registrada."}));
    // One attempt more than the list shows, so exactly the oldest, venda-1, must drop out.
    for (int i = 1; i <= 41; ++i) management.printResult("venda-" + QString::number(i), "Impresso");
    const QStringList texts = panelTexts(area, "settings-prints");
    // One panel title plus two labels for each of the 40 rows, 81 texts in all. The assertion is
    // fatal because the indexes used next depend on it.
    ASSERT_EQ(texts.size(), 1 + 2 * 40);
    EXPECT_EQ(texts[1], "venda-41");
    EXPECT_TRUE(texts[2].startsWith("Impresso · ")) << texts[2].toStdString();
    // The last row occupies indexes 79 and 80, name first, so size minus 2 is the name of the
    // oldest attempt still listed.
    EXPECT_EQ(texts[texts.size() - 2], "venda-2");
}

// Runs the restore flow against a faked file dialog. Each run resets asked, but restored keeps
// growing through a test, so an empty list at the end means that no run reached the recording
// callback.
class BackupTest : public OfficeFixture {
  protected:
    // Writes to the same path each time, so a second call replaces the earlier backup. The local
    // QFile closes on return, which puts the bytes on disk before the flow opens the path.
    QString file(const QByteArray& bytes) {
        QString path = dialogs.filePath("backup.json");
        QFile out(path);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(bytes);
        return path;
    }

    // Runs the flow from the window; confirm answers "Restaurar backup?" when it is asked.
    void run(const std::function<QFuture<void>(const QString&)>& restore,
             std::optional<bool> confirm = std::nullopt) {
        asked = false;
        if (confirm) {
            onNextModal([this, confirm](QWidget* dialog) {
                asked = true;
                QStringList texts;
                for (QLabel* label : dialog->findChildren<QLabel*>()) texts.append(label->text());
                EXPECT_TRUE(texts.contains("Restaurar backup?"));
                EXPECT_TRUE(texts.contains("Os dados locais desta edição serão substituídos."));
                // A missing button yields an empty variant and a failed expectation instead of a
                // null dereference.
                QPushButton* restore = buttonWithText(dialog, "Restaurar");
                EXPECT_EQ(restore ? restore->property("variant").toString() : QString(), "destructive");
                clickButton(dialog, *confirm ? "Restaurar" : "Voltar");
            });
        }
        choosePosBackup(&window, restore);
        // The wait is bounded and its result ignored, because a cancelled flow shows no message.
        // It ends at once if an older message is still up, hence the dismissals between runs.
        waitUntil([this] { return !floatingMessage(&window).isEmpty(); }, 300);
    }

    // Builds a restore callback that notes the text it was given and returns the prepared future.
    // Copies of a QFuture share one state, so the same helper serves completed, failed and
    // cancelled restores.
    std::function<QFuture<void>(const QString&)> recording(const QFuture<void>& answer) {
        return [this, answer](const QString& text) {
            restored.append(text);
            return answer;
        };
    }

    FakePlatformDialogs dialogs;
    QStringList restored;
    bool asked = false;
};

TEST_F(BackupTest, RestoresAConfirmedFileAndWordsTheOutcome) {
    dialogs.fileToOpen = file(R"({"version":1,"edition":"padarias","data":{}})");
    run(recording(finished()), true);
    EXPECT_TRUE(asked);
    // A single entry, identical to the file's content: the callback ran once and received the text
    // unaltered.
    EXPECT_EQ(restored, QStringList{R"({"version":1,"edition":"padarias","data":{}})"});
    EXPECT_EQ(floatingMessage(&window), "Backup restaurado.");
    ASSERT_EQ(dialogs.lastFilters.size(), 1);
    EXPECT_EQ(dialogs.lastFilters[0].label, "Backup do Quamira");
    EXPECT_EQ(dialogs.lastFilters[0].mimeTypes, QStringList{"application/json"});
    EXPECT_EQ(dialogs.lastFilters[0].extensions, QStringList{"json"});
}

// A refused restore says why, in the words of what refused it; the system's own text is never shown.
TEST_F(BackupTest, ARefusedRestoreSaysWhy) {
    const QString prefix = "Backup não restaurado. ";
    // FormatError and StorageError messages are passed on, while the plain runtime_error is
    // replaced by a general sentence. The text about another edition also gains a line of advice.
    // Keeping exception_ptr lets one error be delivered twice, through a future and by a direct
    // throw.
    const struct {
        const char* name;
        std::exception_ptr error;
        QString text;
    } cases[] = {
        {"not JSON", std::make_exception_ptr(FormatError("Arquivo inválido: o texto não é JSON.")),
         prefix + "Arquivo inválido: o texto não é JSON."},
        {"another edition", std::make_exception_ptr(FormatError("Arquivo de outra edição ou versão.")),
         prefix + "Arquivo de outra edição ou versão. Confira se o backup pertence a esta edição e tente "
                  "novamente."},
        {"a field", std::make_exception_ptr(FormatError("Produto P1: campo \"price\" negativo.")),
         prefix + "Produto P1: campo \"price\" negativo."},
        {"the disk",
         std::make_exception_ptr(StorageError(StorageError::Kind::full,
                                              "Não há espaço livre no disco para os dados locais.")),
         prefix + "Não há espaço livre no disco para os dados locais."},
        {"the system's own words", std::make_exception_ptr(std::runtime_error("Read-only file system")),
         prefix + "Não foi possível restaurar o backup."},
    };
    dialogs.fileToOpen = file("{}");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QPromise<void> promise;
        promise.start();
        promise.setException(c.error);
        promise.finish();
        run(recording(promise.future()), true);
        EXPECT_EQ(floatingMessage(&window), c.text);
        // Both runs expect the same text, so a message left from the first would let the second
        // check pass without a new one.
        PosMessageArea::of(&window)->dismiss();
        // The same refused before the restore began.
        run([&c](const QString&) -> QFuture<void> { std::rethrow_exception(c.error); }, true);
        EXPECT_EQ(floatingMessage(&window), c.text);
        PosMessageArea::of(&window)->dismiss();
    }

    QPromise<void> abandoned;
    abandoned.start();
    QFuture<void> cancelled = abandoned.future();
    // Both calls to future() refer to the same shared state, so cancelling this copy also cancels
    // the one kept above. It carries no exception, which is why the outcome has wording of its
    // own.
    abandoned.future().cancel();
    abandoned.finish();
    run(recording(cancelled), true);
    EXPECT_EQ(floatingMessage(&window), prefix + "A restauração foi interrompida.");
}

TEST_F(BackupTest, UnreadableFilesAreRefusedForWhatTheyAreBeforeAnythingIsAsked) {
    const QString prefix = "Backup não restaurado. ";
    // In the first, \xC3 opens a two-byte UTF-8 sequence that \x28 cannot continue. The second
    // holds a NUL, so its length of 5 is given explicitly; otherwise the array would stop at the
    // NUL.
    for (const QByteArray& bytes : {QByteArray("{\"a\":\"\xC3\x28\"}"), QByteArray("\xFF\xFE{\0}", 5)}) {
        dialogs.fileToOpen = file(bytes);
        run(recording(finished()));
        EXPECT_FALSE(asked);
        EXPECT_EQ(floatingMessage(&window), prefix + "Arquivo inválido: o texto não é JSON em UTF-8.");
        PosMessageArea::of(&window)->dismiss();
    }
    // Sparse, so the test writes nothing of that size.
    const QString large = file("{");
    // One byte over the limit. The content is not valid JSON either, so the expected message shows
    // that size is judged before the text.
    QFile(large).resize(maxBackupBytes + 1);
    dialogs.fileToOpen = large;
    run(recording(finished()));
    EXPECT_EQ(floatingMessage(&window), prefix + "O arquivo é grande demais para ser um backup.");
    PosMessageArea::of(&window)->dismiss();

    dialogs.fileToOpen = dialogs.filePath("missing.json");
    run(recording(finished()));
    EXPECT_EQ(floatingMessage(&window), prefix + "O arquivo não pôde ser lido.");
    // Covers the four runs above together, since restored is not cleared between them.
    EXPECT_TRUE(restored.isEmpty());
}

TEST_F(BackupTest, CancellingTheDialogOrTheConfirmationChangesNothing) {
    // An empty optional stands for a file dialog closed without a choice; openCalls then proves
    // that the dialog did open.
    dialogs.fileToOpen.reset();
    run(recording(finished()));
    EXPECT_EQ(dialogs.openCalls, 1);
    dialogs.fileToOpen = file("{}");
    run(recording(finished()), false);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(restored.isEmpty());
    // Neither way of backing out leaves a message, so cancelling is not reported as a failure.
    EXPECT_EQ(floatingMessage(&window), "");
}

TEST_F(BackupTest, SettingsButtonsExportAndRestore) {
    // The non-ASCII letter makes the comparison with the saved file sensitive to any re-encoding
    // on the way to disk.
    auto* area = show(new SettingsArea(management, {.onExportBackup = [] { return QByteArray("{\"ç\":1}"); },
                                                    .onImportBackup = recording(finished()),
                                                    .storageLabel = "Dados salvos neste dispositivo"}));
    clickButton(area, "Exportar backup");
    EXPECT_EQ(dialogs.lastSuggestedName, "quamira-pdv-backup.json");
    QFile saved(*dialogs.pathToSave);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), QByteArray("{\"ç\":1}"));

    dialogs.fileToOpen = file("{}");
    onNextModal([](QWidget* dialog) { clickButton(dialog, "Restaurar"); });
    clickButton(area, "Restaurar backup");
    EXPECT_TRUE(waitUntil([&] { return floatingMessage(&window) == "Backup restaurado."; }));
    EXPECT_EQ(restored, QStringList{"{}"});
}

// A restore rebuilds the shell's areas, the settings area included: the outcome is told on the
// window, which outlives it.
TEST_F(BackupTest, TheOutcomeOutlivesTheAreaThatAskedForIt) {
    for (const bool good : {true, false}) {
        // Left unfinished so that the area can be deleted between the confirmation and the
        // outcome.
        QPromise<void> restoring;
        restoring.start();
        QPointer<SettingsArea> area = show(new SettingsArea(
            management, {.onImportBackup = [&](const QString&) { return restoring.future(); },
                         .storageLabel = "Dados salvos neste dispositivo"}));
        ASSERT_TRUE(waitUntil([&] { return buttonWithText(area, "Restaurar backup") != nullptr; }));
        dialogs.fileToOpen = file("{}");
        onNextModal([](QWidget* dialog) { clickButton(dialog, "Restaurar"); });
        clickButton(area, "Restaurar backup");
        // The restore is still pending here. Reporting tied to the area's lifetime would be lost
        // at this point, and the wait below would time out.
        delete area.data();
        if (!good) restoring.setException(std::make_exception_ptr(FormatError("refused")));
        restoring.finish();
        EXPECT_TRUE(waitUntil([&] {
            return floatingMessage(&window) ==
                   (good ? "Backup restaurado." : "Backup não restaurado. refused");
        })) << good;
        PosMessageArea::of(&window)->dismiss();
    }
}

TEST_F(SettingsAreaTest, PrinterTestPreviewsARollPageAndLogsItsPrint) {
    // This fixture has no fake dialogs of its own, so the test creates one, and it must live until
    // the print has been made.
    FakePlatformDialogs dialogs;
    auto* area = show(new SettingsArea(management, {.storageLabel = "Sessão de teste"}));
    onNextModal([](QWidget* preview) {
        EXPECT_EQ(preview->objectName(), "document-preview");
        EXPECT_EQ(preview->windowTitle(), "Teste de impressão");
        QStringList lines;
        for (QLabel* line : preview->findChild<QWidget*>("document-lines")->findChildren<QLabel*>())
            lines.append(line->text());
        ASSERT_EQ(lines.size(), 3);
        EXPECT_EQ(lines[0], "Emitente de demonstração");
        EXPECT_EQ(lines[1], "Caixa 1");
        EXPECT_NE(preview->findChild<QPushButton*>("document-width-58"), nullptr);
        // The print outcome rebuilds the area under the preview while its button's handler runs.
        QTest::mouseClick(preview->findChild<QPushButton*>("document-print"), Qt::LeftButton);
        QTest::mouseClick(preview->findChild<QPushButton*>("document-close"), Qt::LeftButton);
    });
    clickButton(area, "Testar impressora");
    EXPECT_EQ(dialogs.lastJobName, "teste-impressora");
    // Pressing print once must log exactly one attempt, and closing the preview must add none.
    ASSERT_EQ(management.printAttempts().size(), 1);
    // Index 0 is the panel title, so index 1 is the name in the newest row.
    EXPECT_EQ(panelTexts(area, "settings-prints")[1], "teste-impressora");
}
