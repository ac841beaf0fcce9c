/*
 * Exercises the fiscal document dialog and the sample XML against a real engine held in memory.
 * Each dialog test makes a sale, takes the document that sale produced, moves it through fiscal
 * events and opens the modal with a callback that clicks and checks from inside. A step taken in
 * the dialog rebuilds its content, so checks on widgets come after the deferred deletes are
 * flushed, and checks on data look the document up again by its id.
 */
#include "fixture.h"
#include "ui/common/fiscal_dialog.h"
#include "ui/common/design.h"
#include "ui/common/status_pill.h"

namespace {

using S = FiscalStatus;

// The flush inside visibleButtons drops the buttons of the previous status first. The primary step
// is not part of this row, so it is read separately.
QStringList rowButtons(QWidget* dialog) {
    return visibleButtons(dialog, "fiscal-actions");
}

// A missing button and a hidden one both give an empty string, which is how the case table below
// says that a status offers no main step.
QString primary(QWidget* dialog) {
    auto* button = dialog->findChild<QPushButton*>("fiscal-primary");
    return button && button->isVisible() ? button->text() : QString();
}

}  // namespace

// The reference joins the model code and the id padded to five digits, so consumer document 1
// becomes DEMO-65-00001. The total is written as plain cents, without a decimal separator.
TEST(FiscalSampleXml, IsTwoLinesWithTheReferenceModelAndTotal) {
    FiscalDocument consumer{.id = 1, .sale = 1, .model = FiscalModel::consumer, .total = 1234};
    EXPECT_EQ(fiscalSampleFileName(consumer), "DEMO-65-00001.xml");
    EXPECT_EQ(fiscalSampleXml(consumer),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
              "<demonstracao semValorFiscal=\"true\"><referencia>DEMO-65-00001</referencia>"
              "<modelo>65</modelo><totalCentavos>1234</totalCentavos></demonstracao>");

    // The service model has a word where the consumer model has a number, and its non-ASCII letter
    // must survive in both the file name and the XML. A zero total is still written out.
    FiscalDocument service{.id = 42, .model = FiscalModel::service, .total = 0};
    const QString xml = fiscalSampleXml(service);
    EXPECT_EQ(fiscalSampleFileName(service), "DEMO-Serviços-00042.xml");
    EXPECT_TRUE(xml.contains("<referencia>DEMO-Serviços-00042</referencia><modelo>Serviços</modelo>"));
    EXPECT_TRUE(xml.contains("<totalCentavos>0</totalCentavos>"));
    // The one line break stands between the XML declaration and the root element, with none after
    // the last tag.
    EXPECT_EQ(xml.count('\n'), 1);
    EXPECT_FALSE(xml.endsWith('\n'));
}

class FiscalDialogTest : public RegisterFixture {
  protected:
    // Taking the first document relies on the newest being listed first: tests call this more than
    // once on the same engine and expect the document of the sale just made.
    FiscalDocumentPtr document(const Product& product = piece("P1")) {
        sell(pos, {{product, 1}});
        return management.documents().first();
    }

    // Opens the dialog and runs check inside it; the dialog is closed afterwards.
    void inDialog(const FiscalDocumentPtr& doc, const std::function<void(QWidget*)>& check) {
        // The callback has to be registered before the dialog opens, because it is what closes the
        // modal again. A failed ASSERT inside check leaves only check itself, so the closing click
        // below still runs.
        onNextModal([&](QWidget* dialog) {
            check(dialog);
            // A check may have closed the dialog already, and then there is nothing left to click.
            if (dialog->isVisible()) clickButton(dialog, "Fechar");
        });
        showFiscalDetails(&window, management, doc);
    }

    // An event or an edit replaces the document: the one held now.
    FiscalDocumentPtr now(const FiscalDocumentPtr& doc) const { return management.findDocument(doc->id); }
};

// Each case sells a new product, walks its document along the path and compares the button row and
// the main step with the table.
TEST_F(FiscalDialogTest, ActionsFollowTheStatusAndModel) {
    // An empty path means the status a fresh sale leaves its document in. The two such cases
    // differ only in the model: a service document is not offered the contingency step.
    struct Case {
        bool service;
        QList<S> path;
        QStringList row;
        QString primary;
    } cases[] = {
        {false,
         {},
         {"Conferir dados", "Simular rejeição", "Simular falha de comunicação", "Simular contingência",
          "Prévia e impressão"},
         "Simular autorização"},
        {true,
         {},
         {"Conferir dados", "Simular rejeição", "Simular falha de comunicação", "Prévia e impressão"},
         "Simular autorização"},
        {false, {S::unknown}, {"Prévia e impressão"}, "Consultar situação"},
        {false,
         {S::contingency},
         {"Prévia e impressão", "Baixar XML de exemplo"},
         "Regularizar contingência"},
        {false,
         {S::authorized},
         {"Cancelar documento", "Prévia e impressão", "Baixar XML de exemplo"},
         QString()},
        {false, {S::authorized, S::canceled}, {"Prévia e impressão"}, QString()},
    };
    // The flag makes the operator a manager. Cancelling is reserved for managers in the dialog,
    // and the last path ends in a cancellation.
    management.selectOperator("Ana", true);
    for (const Case& c : cases) {
        FiscalDocumentPtr doc = document(c.service ? service("S1") : piece("P1"));
        for (S step : c.path) {
            // A refused event returns false. Stopping here keeps a wrong path from showing up
            // later as a confusing mismatch of buttons.
            ASSERT_TRUE(management.fiscalEvent(doc, step, "nota"));
            // The next event must start from the document as this one left it, not from the
            // replaced copy.
            doc = now(doc);
        }
        inDialog(doc, [&](QWidget* dialog) {
            EXPECT_EQ(rowButtons(dialog), c.row) << int(doc->status);
            EXPECT_EQ(primary(dialog), c.primary) << int(doc->status);
        });
    }
}

// Walks one document from rejection through a lost connection to authorisation without closing the
// dialog, so each step has to redraw the pill, the buttons and the event list.
TEST_F(FiscalDialogTest, SimulatedStepsShowInPlace) {
    const FiscalDocumentPtr doc = document();
    inDialog(doc, [&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "NFC-e · DEMO-65-00001");
        clickButton(dialog, "Simular rejeição");
        // Without the flush findChild could return the pill of the old content, which still waits
        // for its deletion.
        flushDeletes();
        auto* pill = dialog->findChild<StatusPill*>("fiscal-status");
        ASSERT_NE(pill, nullptr);
        EXPECT_EQ(pill->label(), "Rejeitada");
        EXPECT_EQ(pill->tone(), StatusTone::bad);
        QStringList texts;
        for (QLabel* label : dialog->findChildren<QLabel*>())
            if (label->isVisible()) texts.append(label->text());
        // The separator before the note and the end anchor pick out the event line that joins time
        // and note. Exactly one match shows that the note is not repeated elsewhere in the dialog.
        EXPECT_EQ(texts.filter(QRegularExpression(" · Confira os dados fiscais do destinatário\\.$")).size(),
                  1);
        saveShot(dialog, "fiscal-rejected");

        clickButton(dialog, "Simular falha de comunicação");
        flushDeletes();
        // While the outcome is unknown the row keeps only the preview; the way forward is the main
        // button clicked next.
        EXPECT_EQ(rowButtons(dialog), QStringList({"Prévia e impressão"}));
        clickButton(dialog, "Consultar situação");
        flushDeletes();
        EXPECT_EQ(now(doc)->status, S::authorized);
        // Newest event first.
        auto events = dialog->findChildren<QWidget*>("fiscal-event");
        // The first label of an event widget holds its title and the second its time and detail,
        // so both lists below depend on the order in which the labels were created.
        QStringList visible;
        for (QWidget* event : events)
            if (event->isVisible()) visible.append(event->findChild<QLabel*>()->text());
        EXPECT_EQ(visible.value(0), "Autorizada · teste");
        // The authorisation has no detail: its time stands alone; the rejection keeps its note.
        QStringList when;
        for (QWidget* event : events)
            if (event->isVisible()) when.append(event->findChildren<QLabel*>().value(1)->text());
        // Three steps give three events: index 0 is the authorisation, 1 the communication failure
        // and 2 the rejection.
        ASSERT_EQ(when.size(), 3);
        // Both ends are anchored, so a separator left dangling after the time would fail the
        // match.
        EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d$").match(when[0]).hasMatch())
            << when[0].toStdString();
        EXPECT_TRUE(when[2].endsWith(" · Confira os dados fiscais do destinatário."))
            << when[2].toStdString();
    });
}

// Opens the dialog twice on the same authorised document, first as an ordinary operator and then
// as a manager.
TEST_F(FiscalDialogTest, CancellationNeedsAManagerAndANote) {
    const FiscalDocumentPtr doc = document();
    ASSERT_TRUE(management.fiscalEvent(doc, S::authorized));
    inDialog(doc, [](QWidget* dialog) {
        // Without manager rights the button stays in the row but is disabled, so the test looks at
        // its enabled state and not at its presence.
        EXPECT_FALSE(buttonWithText(dialog, "Cancelar documento")->isEnabled());
    });

    management.selectOperator("Ana", true);
    inDialog(doc, [&](QWidget* dialog) {
        // This callback is for the form that opens on top of the dialog, so it is registered
        // before the click that opens it.
        onNextModal([](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), "Cancelar documento");
            clickButton(form, "Simular cancelamento");  // the note is required
            EXPECT_TRUE(form->isVisible());
            setFieldText(form, 0, "Erro de digitação");
            clickButton(form, "Simular cancelamento");
        });
        clickButton(dialog, "Cancelar documento");
        flushDeletes();
        EXPECT_EQ(rowButtons(dialog), QStringList({"Prévia e impressão"}));
    });
    EXPECT_EQ(now(doc)->status, S::canceled);
    // The document stores its events oldest first, the reverse of the dialog's list, so the
    // cancellation is the last one.
    EXPECT_EQ(looseString(now(doc)->events.last(), "detail"), "Erro de digitação");
}

// The document is rejected first so that the return to the queue shows as a change of status.
TEST_F(FiscalDialogTest, EditingOffersTheModelsOfTheDocumentAndRequeuesIt) {
    const FiscalDocumentPtr doc = document();
    ASSERT_TRUE(management.fiscalEvent(doc, S::rejected, "x"));
    inDialog(doc, [&](QWidget* dialog) {
        onNextModal([](QWidget* form) {
            EXPECT_EQ(form->windowTitle(), "Conferir documento");
            // Field 0 is the model and field 1 the recipient. A sale of goods can switch between
            // two models, while the service document further down has a single choice.
            EXPECT_EQ(formOptions(form, 0), QStringList({"NFC-e", "NF-e"}));
            chooseOption(form, 0, "NF-e");
            // The outer spaces are trimmed on saving, while the angle brackets and the ampersand
            // must be stored as typed.
            setFieldText(form, 1, "  Cliente <Teste> & Cia  ");
            clickButton(form, "Salvar");
        });
        clickButton(dialog, "Conferir dados");
        flushDeletes();
        // Changing the model changes the code in the reference from 65 to 55, and the number 00001
        // stays.
        EXPECT_EQ(dialog->windowTitle(), "NF-e · DEMO-55-00001");
        EXPECT_FALSE(buttonWithText(dialog, "Simular contingência"));
    });
    EXPECT_EQ(now(doc)->status, S::queued);
    EXPECT_EQ(now(doc)->model, FiscalModel::goods);
    EXPECT_EQ(now(doc)->recipient, "Cliente <Teste> & Cia");

    const FiscalDocumentPtr serviceDoc = document(service("S1"));
    inDialog(serviceDoc, [](QWidget* dialog) {
        onNextModal([](QWidget* form) {
            EXPECT_EQ(formOptions(form, 0), QStringList({"NFS-e"}));
            clickButton(form, "Voltar");
        });
        clickButton(dialog, "Conferir dados");
    });
}

// Changes the document behind an open form, once in a way that still permits the edit and once in
// a way that forbids it.
TEST_F(FiscalDialogTest, AFormActsOnTheDocumentAsItIsWhenSubmitted) {
    const FiscalDocumentPtr doc = document();
    inDialog(doc, [&](QWidget* dialog) {
        onNextModal([&](QWidget* form) {
            // Rejected again elsewhere while the form is open: the edit still applies.
            ASSERT_TRUE(management.fiscalEvent(now(doc), S::rejected, "x"));
            chooseOption(form, 0, "NF-e");
            clickButton(form, "Salvar");
        });
        clickButton(dialog, "Conferir dados");
        flushDeletes();
        EXPECT_EQ(dialog->windowTitle(), "NF-e · DEMO-55-00001");

        // Authorised elsewhere while the form is open: the edit is refused.
        onNextModal([&](QWidget* form) {
            ASSERT_TRUE(management.fiscalEvent(now(doc), S::authorized));
            chooseOption(form, 0, "NFC-e");
            clickButton(form, "Salvar");
        });
        clickButton(dialog, "Conferir dados");
        flushDeletes();
        // These are the actions of an authorised document, so the dialog shows the newer state
        // even though the edit was refused.
        EXPECT_EQ(rowButtons(dialog),
                  QStringList({"Cancelar documento", "Prévia e impressão", "Baixar XML de exemplo"}));
    });
    // The model is the one saved by the first form; the second form's choice left no trace.
    EXPECT_EQ(now(doc)->model, FiscalModel::goods);
    EXPECT_EQ(now(doc)->status, S::authorized);
    // One rejection and one authorisation: the edit that was saved adds no event of its own.
    EXPECT_EQ(now(doc)->events.size(), 2);
}
