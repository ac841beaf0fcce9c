/*
 * Shows one fiscal document in a modal dialog and offers the actions that its status allows. A
 * click sends an event or an edit to the controller; the controller's notice comes back through
 * the listener, and the dialog then reads the document again and rebuilds its body. Actions that
 * open another dialog run as nested work, which puts a rebuild off until they return. The
 * functions at the end make the sample XML and open the dialog.
 */
#include "ui/common/fiscal_dialog.h"

#include "common/text_limits.h"
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/common/management_area_kit.h"
#include "ui/common/details_kit.h"
#include "ui/common/status_pill.h"
#include "ui/common/summary_row.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/pos_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace {

// Goes over the input once, so the ampersands it writes are not escaped a second time. Quotes are
// left as they are: the result fits the text of an element, not the value of an attribute.
QString escapeXml(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == QLatin1Char('&'))
            out += QStringLiteral("&amp;");
        else if (c == QLatin1Char('<'))
            out += QStringLiteral("&lt;");
        else if (c == QLatin1Char('>'))
            out += QStringLiteral("&gt;");
        else
            out += c;
    }
    return out;
}

using office::plainLabel;

class FiscalDialog : public PosDialog {
  public:
    // The document must not be null, since current() reads its id during the first rebuild. The
    // dialog starts without a title, which rebuild() sets together with the label of the primary
    // button.
    FiscalDialog(QWidget* context, ManagementController& management, FiscalDocumentPtr document)
        : PosDialog(context, QString(), 480),
          management_(management),
          document_(std::move(document)),
          live_([this] { rebuild(); }) {
        setObjectName(QStringLiteral("fiscal-details"));
        close_ = addAction(QStringLiteral("Fechar"), ActionStyle::text);
        connect(close_, &QPushButton::clicked, this, &QDialog::accept);
        primary_ = addAction(QString(), ActionStyle::filled);
        primary_->setObjectName(QStringLiteral("fiscal-primary"));
        // The handler stays the same while rebuild() changes the label: authorizing, asking for
        // the situation and settling a contingency all send the authorized event.
        connect(primary_, &QPushButton::clicked, this,
                [this] { management_.fiscalEvent(current(), FiscalStatus::authorized); });
        listener_ = management_.addListener([this] { live_.request(); });
        rebuild();
    }
    // The listener captures this dialog, so it must be gone from the controller before the dialog
    // is.
    ~FiscalDialog() override { management_.removeListener(listener_); }

  private:
    // The form, the preview and the XML export go through here. Buttons that just send an event do
    // not: their rebuild may run at once, as the old body with the clicked button is deleted
    // later.
    template <typename F>
    void nested(F&& flow) {
        live_.nested(std::forward<F>(flow));
    }

    // An event or edit replaces the document, so each rebuild and each action reads it again by id. One
    // gone with a restore stays as last seen, and the engine refuses actions on it.
    FiscalDocumentPtr current() {
        if (FiscalDocumentPtr found = management_.findDocument(document_->id)) document_ = std::move(found);
        return document_;
    }

    void rebuild() {
        const FiscalDocumentPtr shown = current();
        const FiscalDocument& doc = *shown;
        const QString title = fiscalModelLabel(doc.model) + QStringLiteral(" · ") + doc.reference();
        // Set on each rebuild, because an edit can change the model that the title names.
        setWindowTitle(title);
        titleLabel()->setText(title);
        titleLabel()->setAccessibleName(title);

        QVBoxLayout* layout = freshBody(body_, content());

        auto* pill = new StatusPill(
            fiscalStatusLabel(doc.status),
            doc.status == FiscalStatus::rejected ? StatusTone::bad : StatusTone::neutral, body_);
        pill->setObjectName(QStringLiteral("fiscal-status"));
        layout->addWidget(pill, 0, Qt::AlignLeft);
        layout->addWidget(new SummaryRow(QStringLiteral("Total do documento"), doc.total, false, body_));
        layout->addWidget(plainLabel(management_.issuer() + QStringLiteral(" · ") + management_.city() +
                                         QLatin1Char('/') + management_.state(),
                                     body_, true));
        if (!doc.recipient.isEmpty()) layout->addWidget(plainLabel(doc.recipient, body_));
        if (!doc.events.isEmpty()) layout->addWidget(detailsDivider(body_));
        // Walks the list from its end, so its last entry stands on top.
        for (auto it = doc.events.crbegin(); it != doc.events.crend(); ++it) {
            const QString at = looseString(*it, "at");
            const std::optional<Moment> moment = Moment::parse(at);
            auto* event = new QWidget(body_);
            event->setObjectName(QStringLiteral("fiscal-event"));
            auto* lines = new QVBoxLayout(event);
            lines->setContentsMargins(0, 0, 0, 0);
            lines->setSpacing(2);
            lines->addWidget(plainLabel(looseString(*it, "status"), event, false, true));
            const QString detail = looseString(*it, "detail");
            // A time that cannot be parsed is shown as it was stored instead of being dropped.
            lines->addWidget(plainLabel((moment ? timeLabel(*moment) : at) +
                                            (detail.isEmpty() ? QString() : QStringLiteral(" · ") + detail),
                                        event, true));
            layout->addWidget(event);
        }

        // Two buttons a line: the longer labels do not fit the column side by side.
        auto* row = new QGridLayout;
        row->setSpacing(8);
        const FiscalStatus status = doc.status;
        // Editing and the simulated events are offered for queued and rejected documents only. An
        // unknown one gets just the preview here, and a contingency the preview and the XML; their
        // next step is the primary button.
        if (status == FiscalStatus::queued || status == FiscalStatus::rejected) {
            addButton(row, QStringLiteral("Conferir dados"), [this] { nested([this] { edit(); }); });
            addButton(row, QStringLiteral("Simular rejeição"), [this] {
                management_.fiscalEvent(current(), FiscalStatus::rejected,
                                        QStringLiteral("Confira os dados fiscais do destinatário."));
            });
            addButton(row, QStringLiteral("Simular falha de comunicação"),
                      [this] { management_.fiscalEvent(current(), FiscalStatus::unknown); });
            if (doc.model == FiscalModel::consumer) {
                addButton(row, QStringLiteral("Simular contingência"), [this] {
                    management_.fiscalEvent(current(), FiscalStatus::contingency,
                                            QStringLiteral("Indisponibilidade de teste."));
                });
            }
        }
        if (status == FiscalStatus::authorized) {
            // The button is shown to everyone but works only while manager() is true; the state is
            // read again on each rebuild.
            addButton(row, QStringLiteral("Cancelar documento"), [this] {
                nested([this] { cancel(); });
            })->setEnabled(management_.manager());
        }
        addButton(row, QStringLiteral("Prévia e impressão"), [this] {
            nested([this] {
                showDocument(this, PrintableDocument::fiscal(*current(), management_), management_);
            });
        });
        if (status == FiscalStatus::authorized || status == FiscalStatus::contingency) {
            addButton(row, QStringLiteral("Baixar XML de exemplo"), [this] {
                nested([this] {
                    const FiscalDocumentPtr document = current();
                    exportText(this, fiscalSampleFileName(*document), fiscalSampleXml(*document));
                });
            });
        }
        auto* buttons = new QWidget(body_);
        buttons->setObjectName(QStringLiteral("fiscal-actions"));
        buttons->setLayout(row);
        layout->addWidget(buttons);
        contentLayout()->addWidget(body_);
        // A child made while the dialog is on screen starts out hidden, so it is shown explicitly,
        // before fitContent() runs.
        body_->show();

        switch (status) {
            case FiscalStatus::queued:
            case FiscalStatus::rejected:
                primary_->setText(QStringLiteral("Simular autorização"));
                break;
            case FiscalStatus::unknown:
                primary_->setText(QStringLiteral("Consultar situação"));
                break;
            case FiscalStatus::contingency:
                primary_->setText(QStringLiteral("Regularizar contingência"));
                break;
            // No label is needed for these two, as the button is hidden for them just below.
            case FiscalStatus::authorized:
            case FiscalStatus::canceled:
                break;
        }
        primary_->setVisible(status != FiscalStatus::authorized && status != FiscalStatus::canceled);
        // The first rebuild comes from the constructor, before the dialog is shown, and skips
        // this.
        if (isVisible()) fitContent();
    }

    template <typename F>
    QPushButton* addButton(QGridLayout* row, const QString& label, F&& onClick) {
        // The button is made without a parent and gets one when its grid is set on the buttons
        // widget.
        auto* button = new QPushButton(label);
        setButtonStyle(button, ActionStyle::outlined);
        connect(button, &QPushButton::clicked, this, std::forward<F>(onClick));
        // The count before adding gives the place, two to a line: the first button lands at row 0,
        // column 0, the fourth at row 1, column 1, and the fifth at row 2, column 0.
        const int index = row->count();
        row->addWidget(button, index / 2, index % 2);
        return button;
    }

    void cancel() {
        QPointer<FiscalDialog> guard(this);
        const auto answer =
            showOperationForm(this, QStringLiteral("Cancelar documento"),
                              {OperationField{.label = QStringLiteral("Motivo"), .required = true, .maxLength = TextLimit::reason}},
                              QStringLiteral("Simular cancelamento"));
        // The form runs its own event loop, in which this dialog may be closed or deleted. The
        // guard is tested before isVisible(), which needs a living dialog.
        if (!answer || !guard || !isVisible()) return;
        // The document is read again here, since it may have been replaced while the form was
        // open.
        management_.fiscalEvent(current(), FiscalStatus::canceled, answer->first());
    }

    void edit() {
        const FiscalDocumentPtr document = current();
        // A service document keeps its model, so its list has one entry; the other two models can
        // be exchanged for each other.
        const QList<FiscalModel> models = document->model == FiscalModel::service
                                              ? QList<FiscalModel>{FiscalModel::service}
                                              : QList<FiscalModel>{FiscalModel::consumer, FiscalModel::goods};
        QStringList labels;
        for (FiscalModel model : models) labels.append(fiscalModelLabel(model));
        QPointer<FiscalDialog> guard(this);
        const auto answer =
            showOperationForm(this, QStringLiteral("Conferir documento"),
                              {OperationField{.label = QStringLiteral("Documento"),
                                              .initial = fiscalModelLabel(document->model),
                                              .options = labels,
                                              .required = true},
                               OperationField{.label = QStringLiteral("Destinatário de teste"),
                                              .initial = document->recipient}});
        if (!answer || !guard || !isVisible()) return;
        // The form answers with a label, and both lists were filled in the same order, so its
        // index finds the model: for a consumer document, choosing the second label gives goods. A
        // label not in the list changes nothing.
        const qsizetype chosen = labels.indexOf(answer->at(0));
        if (chosen < 0) return;
        management_.editFiscal(current(), models[chosen], answer->at(1));
    }

    // Held by reference and used by the destructor, so the controller must outlive the dialog.
    ManagementController& management_;
    FiscalDocumentPtr document_;
    DeferredRebuild live_;
    Observable::Handle listener_;
    QPushButton* close_;
    QPushButton* primary_;
    QPointer<QWidget> body_;
};

}  // namespace

QString fiscalSampleFileName(const FiscalDocument& document) {
    return document.reference() + QStringLiteral(".xml");
}

// The total is written as a whole number of cents, 1550 for 15,50, so no decimal separator or
// locale is involved. The root element carries the mark that the sample has no fiscal value.
QString fiscalSampleXml(const FiscalDocument& document) {
    return QStringLiteral(
               "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
               "<demonstracao semValorFiscal=\"true\"><referencia>") +
           escapeXml(document.reference()) + QStringLiteral("</referencia><modelo>") +
           escapeXml(fiscalModelCode(document.model)) + QStringLiteral("</modelo><totalCentavos>") +
           QString::number(document.total) + QStringLiteral("</totalCentavos></demonstracao>");
}

void showFiscalDetails(QWidget* context, ManagementController& management, FiscalDocumentPtr document) {
    // Nothing opens for a null document, because the dialog reads it from its constructor on.
    if (!document) return;
    FiscalDialog dialog(context, management, std::move(document));
    dialog.exec();
}
