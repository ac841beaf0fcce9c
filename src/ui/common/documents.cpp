/*
 * Turns sales and fiscal documents into plain text lines, lays them out on a receipt roll or A4,
 * and prints them or saves them as PDF. One page painter draws for both the printer and the PDF
 * writer, so paper and file share the same wrapping and page breaks. The preview dialog holds a
 * copy of the document and hands it to the print gateway or to the PDF renderer, then shows the
 * outcome in its own label. Failures travel as exceptions up to the dialog or the export steps,
 * which log them and turn them into a fixed message. The text exports at the end skip the preview
 * and answer through a guarded pointer, since the asking widget may be gone by then.
 */
#include "ui/common/documents.h"

#include "common/format_error.h"
#include "pos/management.h"
#include "pos/models.h"
#include "storage/export_native.h"
#include "ui/common/user_text_label.h"
#include "ui/common/design.h"
#include "ui/common/status_pill.h"
#include "ui/common/format.h"
#include "ui/common/operation_form.h"
#include "ui/common/platform_dialogs.h"
#include "ui/common/pos_dialog.h"
#include "common/when_finished.h"
#include "ui/common/ui_logging.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QPushButton>
#include <QTextLayout>
#include <QThreadPool>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// A point is 1/72 inch and an inch is 25.4 mm, so a roll of 58 mm is about 164.4 points wide.
constexpr double pointsPerMm = 72.0 / 25.4;
const QString demoMark = QStringLiteral("DEMONSTRAÇÃO · SEM VALOR FISCAL");
const QString printSent = QStringLiteral("Enviado para impressão");
const QString printCancelled = QStringLiteral("Impressão cancelada");
const QString printFailed = QStringLiteral("Falha na impressão. Tente novamente ou baixe o PDF.");
const QString pdfFailed = QStringLiteral("Não foi possível salvar o PDF.");
const QString fileFailed = QStringLiteral("Não foi possível salvar o arquivo.");

// The PDF fonts may lack the minus sign and treat the no-break space oddly.
QString printable(QString text) {
    text.replace(QChar(0x2212), QLatin1Char('-'));
    text.replace(QChar(0x00A0), QLatin1Char(' '));
    return text;
}

QPageLayout pageLayoutOf(const PageFormat& format) {
    // Millimetres, since a size in points is kept in whole points.
    const QPageSize size(QSizeF(format.width / pointsPerMm, format.height / pointsPerMm),
                         QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // The margins stay in points, the unit PageFormat keeps them in, although the size above is
    // given in millimetres: 4 mm of margin arrives here as about 11.3.
    return QPageLayout(
        size, QPageLayout::Portrait,
        QMarginsF(format.marginLeft, format.marginTop, format.marginRight, format.marginBottom),
        QPageLayout::Point);
}

// Lays the document out on the pages of a device whose page layout is already set: the header on
// every page, then the lines as paragraphs that wrap and flow onto further pages.
class PagePainter {
  public:
    // The resolution is read once, here, so it must be set on the device before the painter is
    // built; the page size is read later, in paint(). The device is held by reference and must
    // outlive this object.
    PagePainter(QPagedPaintDevice& device, const QString& title)
        : device_(device), title_(printable(title)), dpi_(device.logicalDpiY()) {
        const QFont base;
        titleFont_ = base;
        titleFont_.setPointSizeF(12);
        titleFont_.setBold(true);
        markFont_ = base;
        markFont_.setPointSizeF(8);
        bodyFont_ = base;
        bodyFont_.setPointSizeF(9);
    }

    // begin() opens the first page, and end() completes the output; a refusal of either is thrown,
    // so a caller that gets past this call knows that both succeeded.
    void paint(const QStringList& lines) {
        if (!painter_.begin(&device_))
            throw FormatError(QStringLiteral("Não foi possível gerar o documento."));
        painter_.setPen(Qt::black);
        // Both sizes are device pixels of the area inside the margins, and the origin lies at its
        // corner, so the drawing code adds no margins itself.
        width_ = device_.width();
        height_ = device_.height();
        header();
        for (const QString& line : lines) {
            paragraph(printable(line), bodyFont_, true);
            y_ += points(3);
        }
        if (!painter_.end()) throw FormatError(QStringLiteral("Não foi possível gerar o documento."));
    }

  private:
    // Turns points into device pixels: at 600 dpi, the 3 points between two lines of the document
    // become 25 pixels.
    qreal points(qreal value) const { return value * dpi_ / 72.0; }

    // Starts a page from the top and leaves y_ and bodyTop_ just below the header. paragraph()
    // calls it again for each further page; both texts here are drawn with flows false, so that
    // mutual call cannot go round in a circle.
    void header() {
        y_ = 0;
        paragraph(title_, titleFont_, false);
        paragraph(demoMark, markFont_, false);
        y_ += points(8);
        bodyTop_ = y_;
    }

    // flows: the paragraph may continue on a new page under a repeated header.
    void paragraph(const QString& text, const QFont& font, bool flows) {
        // Handing over the device makes the layout measure the font at the device's resolution
        // instead of the screen's, so the row widths match width_.
        QTextLayout layout(text, font, &device_);
        QTextOption option(Qt::AlignLeft);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(option);
        layout.beginLayout();
        QList<QTextLine> rows;
        // The rows are all broken before the first is drawn, because the layout has to be closed
        // first. createLine() answers an invalid row once the text is used up.
        for (QTextLine row = layout.createLine(); row.isValid(); row = layout.createLine()) {
            row.setLineWidth(width_);
            rows.append(row);
        }
        layout.endLayout();
        for (QTextLine& row : rows) {
            // A row that would cross the bottom moves to a new page: with a height of 1000, a row
            // of 60 at 950 does not fit. The test against bodyTop_ lets the first row below a
            // header be drawn even when it is too tall, as another page would offer no more room
            // and would leave one with a header alone.
            if (flows && y_ + row.height() > height_ && y_ > bodyTop_) {
                device_.newPage();
                header();
            }
            // draw() adds the row's own position in the layout to the point it gets, so that
            // position is taken off and y_ alone decides where the row lands, also after a page
            // break.
            const qreal top = row.y();
            row.draw(&painter_, QPointF(0, y_ - top));
            y_ += row.height();
        }
    }

    QPagedPaintDevice& device_;
    QPainter painter_;
    QString title_;
    qreal dpi_;
    QFont titleFont_, markFont_, bodyFont_;
    // All in device pixels: y_ is the top of the next row, and bodyTop_ is where the text below
    // the header begins on the current page.
    qreal width_ = 0, height_ = 0, y_ = 0, bodyTop_ = 0;
};

class SystemPrintGateway : public PrintGateway {
  public:
    // The layout is set before the dialog opens, so that the dialog starts from it, and again
    // afterwards, because the operator may have changed the printer or the paper there. A
    // cancelled dialog answers false before anything is drawn.
    bool printDocument(QWidget* context, const PrintableDocument& document, int width) override {
        QPrinter printer(QPrinter::HighResolution);
        printer.setDocName(document.fileName);
        printer.setCreator(QStringLiteral("Quamira PDV"));
        const QPageLayout layout = pageLayoutOf(document.formatFor(width));
        printer.setPageLayout(layout);
        if (!platformDialogs().choosePrinter(context, printer)) return false;
        // The roll keeps its own format whatever the dialog chose.
        if (!printer.setPageLayout(layout)) {
            // When the chosen printer refuses the layout as a whole, size and margins are asked
            // for one by one, and the job goes on with what the printer takes of them.
            printer.setPageSize(layout.pageSize());
            printer.setPageMargins(layout.margins(), QPageLayout::Point);
        }
        PagePainter(printer, document.title).paint(document.lines);
        // The painter can finish normally while the printer reports an error, so the state is
        // asked too; the caller then shows a failure instead of a sent job.
        if (printer.printerState() == QPrinter::Error)
            throw FormatError(QStringLiteral("A impressora recusou o documento."));
        return true;
    }
};

// Null stands for the system's gateway. The pointer is not owned: an installed gateway must live
// until another one, or null, takes its place.
PrintGateway* installedGateway = nullptr;

// exportFile asks its dialog without a window; the platform dialog is opened over the caller's.
QFuture<void> exportThroughDialog(QWidget* context, const QString& title, const QString& name,
                                  const QByteArray& bytes) {
    // The callback is handed over and may be called after this function has returned, so it
    // watches the window through a QPointer, which turns null when the window is deleted.
    QPointer<QWidget> owner(context);
    setSaveDialog([owner, title](const QString& suggested) {
        return platformDialogs().choosePathToSave(owner.data(), title, suggested);
    });
    return exportFile(name, bytes);
}

// The failure of a finished save, or null.
std::exception_ptr failureOf(QFuture<void> saving) {
    // waitForFinished() throws again the exception that the future holds, which is how the failure
    // comes out; on a finished future it returns at once.
    try {
        saving.waitForFinished();
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// ---- the preview dialog -------------------------------------------------------------------------

class DocumentDialog : public PosDialog {
  public:
    // The document is copied, but the controller is held by reference and must outlive the dialog.
    // The constructor ends with refresh(), which gives the chips, the buttons and the outcome
    // label their first state.
    DocumentDialog(QWidget* context, const PrintableDocument& document, ManagementController& management,
                   int width)
        : PosDialog(context, document.title), document_(document), management_(management), width_(width) {
        setObjectName(QStringLiteral("document-preview"));
        auto* pill = new StatusPill(QStringLiteral("Sem valor fiscal"), StatusTone::neutral, content());
        contentLayout()->addWidget(pill);
        // The layout puts its own spacing between the two widgets as well, so the spacer holds
        // just the rest of 12 px: with a spacing of 8 it is 4.
        contentLayout()->addSpacing(12 - contentLayout()->spacing());

        auto* body = new QWidget(content());
        body->setObjectName(QStringLiteral("document-lines"));
        auto* lines = new QVBoxLayout(body);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(4);
        for (const QString& text : document_.lines) {
            // Wrapped as on paper: a long name breaks even inside a word.
            auto* line = new UserTextLabel(text, UserTextLabel::Fit::wrap, body);
            lines->addWidget(line);
        }
        contentLayout()->addWidget(body);

        // Only a roll has a width to choose; formatFor() does not read the width of a full-page
        // document, so chips there would change nothing.
        if (!document_.fullPage) {
            auto* chips = new QWidget(content());
            auto* row = new QHBoxLayout(chips);
            row->setContentsMargins(0, 4, 0, 0);
            row->setSpacing(8);
            for (int value : {58, 80}) {
                auto* chip = new QPushButton(QStringLiteral("%1 mm").arg(value), chips);
                chip->setObjectName(QStringLiteral("document-width-%1").arg(value));
                chip->setCheckable(true);
                // Push buttons in a dialog are auto-default otherwise, and Enter on a focused chip
                // would press it.
                chip->setAutoDefault(false);
                chip->setStyleSheet(QStringLiteral(
                    "QPushButton { min-height: 36px; padding: 0 14px; border-radius: 18px; color: #17211D; }"
                    "QPushButton:checked { background: #E7F3EC; border-color: #145D49; color: #145D49; }"));
                // A click toggles a checkable button by itself, so clicking the selected chip
                // would clear it; refresh() sets the marks again from width_ and keeps exactly the
                // matching chip checked. The next print or PDF uses the new width.
                connect(chip, &QPushButton::clicked, this, [this, value] {
                    width_ = value;
                    refresh();
                });
                row->addWidget(chip);
                chips_.append({value, chip});
            }
            row->addStretch(1);
            contentLayout()->addWidget(chips);
        }

        outcome_ = new QLabel(content());
        outcome_->setObjectName(QStringLiteral("document-outcome"));
        outcome_->setTextFormat(Qt::PlainText);
        outcome_->setWordWrap(true);
        contentLayout()->addWidget(outcome_);

        close_ = addAction(QStringLiteral("Fechar"), ActionStyle::text);
        close_->setObjectName(QStringLiteral("document-close"));
        connect(close_, &QPushButton::clicked, this, &QDialog::reject);
        save_ = addAction(QStringLiteral("Baixar PDF"), ActionStyle::outlined);
        save_->setObjectName(QStringLiteral("document-save"));
        connect(save_, &QPushButton::clicked, this, [this] { run(false); });
        print_ = addAction(QStringLiteral("Imprimir"), ActionStyle::filled);
        print_->setObjectName(QStringLiteral("document-print"));
        connect(print_, &QPushButton::clicked, this, [this] { run(true); });
        setFocus(Qt::OtherFocusReason);
        refresh();
    }

  private:
    // Shows width_, busy_ and message_ in the widgets. Whoever changes one of these fields calls
    // this afterwards; an unset message hides the label altogether.
    void refresh() {
        for (const auto& [value, chip] : chips_) {
            chip->setChecked(value == width_);
            chip->setEnabled(!busy_);
        }
        for (QPushButton* button : {close_, save_, print_}) button->setEnabled(!busy_);
        outcome_->setText(message_.value_or(QString()));
        outcome_->setVisible(message_.has_value());
    }

    // Runs one job at a time: busy_ is set before any dialog opens, since the event loop of that
    // dialog could deliver another click. Printing has its outcome when the call returns, while
    // saving answers later through its future; both end in finish(), which frees the buttons
    // again.
    void run(bool print) {
        if (busy_) return;
        busy_ = true;
        message_.reset();
        refresh();
        QPointer<DocumentDialog> self(this);
        if (print) {
            QString outcome;
            try {
                // A false answer means that the operator cancelled, which gets a text of its own;
                // a failure arrives as an exception and is handled below.
                outcome = printGateway().printDocument(this, document_, width_) ? printSent : printCancelled;
            } catch (...) {
                qCWarning(lcUiRegister) << "printing failed:" << caughtError();
                outcome = printFailed;
            }
            // Logged even when the dialog went away meanwhile.
            management_.printResult(document_.fileName, outcome);
            if (self) self->finish(outcome);
            return;
        }
        QByteArray bytes;
        try {
            // The PDF is made before the save dialog is asked for, so a document that cannot be
            // rendered reports its failure without asking for a path first.
            bytes = document_.render(width_);
        } catch (...) {
            qCWarning(lcUiRegister) << "rendering the PDF failed:" << caughtError();
            finish(pdfFailed);
            return;
        }
        whenFinished(
            exportThroughDialog(this, QStringLiteral("Baixar PDF"),
                                document_.fileName + QStringLiteral(".pdf"), bytes),
            this, [self](QFuture<void> saving) {
                // A save without failure passes no text, which hides the outcome label; only a
                // failure is put into words.
                if (self) self->finish(failureOf(std::move(saving)) ? std::optional<QString>(pdfFailed) : std::nullopt);
            });
    }

    // A dialog that was closed meanwhile is left as it is, busy_ included. fitContent() comes
    // after refresh(), because the outcome label appearing or vanishing changes the height the
    // content needs.
    void finish(const std::optional<QString>& outcome) {
        if (!isVisible()) return;
        busy_ = false;
        message_ = outcome;
        refresh();
        fitContent();
    }

    PrintableDocument document_;
    ManagementController& management_;
    int width_;
    bool busy_ = false;
    std::optional<QString> message_;
    // The width in millimetres with its chip; the list stays empty for full-page documents, so
    // refresh() has no chips to update then.
    QList<std::pair<int, QPushButton*>> chips_;
    QLabel* outcome_;
    QPushButton* close_;
    QPushButton* save_;
    QPushButton* print_;
};

}  // namespace

// ---- documents ----------------------------------------------------------------------------------

PrintableDocument PrintableDocument::receipt(const SaleRecord& record, const QString& header) {
    const Sale& sale = record.sale;
    // The order on paper is header, time, items, discount, total, payments, change. Discount and
    // change get a line only when above zero, so a plain cash sale with exact money shows neither.
    QStringList lines{header, timeLabel(record.at)};
    for (const SaleLine& line : sale.lines) lines.append(lineText(line));
    if (sale.discountCents > 0) lines.append(QStringLiteral("Desconto ") + money(sale.discountCents));
    // The discount is taken off the sum of the lines here: items of 1000 and 550 cents with a
    // discount of 50 print a total of 1500 cents.
    lines.append(QStringLiteral("Total ") + money(sale.lineTotalCents() - sale.discountCents));
    // Each payment has its own line, so a sale paid in two ways shows two amounts under the total.
    for (const PaymentReceipt& receipt : record.receipts)
        lines.append(paymentMethodLabel(receipt.method) + QLatin1Char(' ') + money(receipt.amount));
    if (record.attempt && record.attempt->change > 0)
        lines.append(QStringLiteral("Troco ") + money(record.attempt->change));
    return {.fileName = QStringLiteral("venda-") + QString::number(sale.number),
            .title = QStringLiteral("Comprovante ") + orderNumber(sale.number),
            .lines = lines,
            .fullPage = false};
}

// Draws on the controller for the issuer and its place, and on the document for the rest. The
// reference serves both as a printed line and as the file stem. Only the consumer model goes on
// the receipt roll; the other models fill an A4 page, so the preview offers no width for them.
PrintableDocument PrintableDocument::fiscal(const FiscalDocument& document,
                                            const ManagementController& management) {
    QStringList lines{management.issuer(), management.city() + QStringLiteral(" · ") + management.state(),
                      document.reference(), QStringLiteral("Venda ") + orderNumber(document.sale),
                      fiscalStatusLabel(document.status)};
    if (!document.recipient.isEmpty()) lines.append(document.recipient);
    for (const SaleLine& line : document.lines) lines.append(lineText(line));
    lines.append(QStringLiteral("Total ") + money(document.total));
    return {.fileName = document.reference(),
            .title = QStringLiteral("Modelo ") + fiscalModelLabel(document.model),
            .lines = lines,
            .fullPage = document.model != FiscalModel::consumer};
}

// The amount at the end is the subtotal of the line, not the price of one unit. Receipts and
// fiscal documents both build their item lines here, so a change shows in both.
QString PrintableDocument::lineText(const SaleLine& line) {
    return quantityLabel(line.quantity, line.product.unit) + QLatin1Char(' ') + unitLabel(line.product.unit) +
           QLatin1Char(' ') + line.product.name + QStringLiteral(" · ") + money(line.subtotalCents());
}

// A4 ignores the width and comes out as about 595.3 by 841.9 points. A roll has no fixed page
// length, so its height is estimated from the text before anything is laid out.
PageFormat PrintableDocument::formatFor(int width) const {
    if (fullPage) {
        const double margin = 20 * pointsPerMm;
        return {.width = 210 * pointsPerMm,
                .height = 297 * pointsPerMm,
                .marginLeft = margin,
                .marginTop = margin,
                .marginRight = margin,
                .marginBottom = margin};
    }
    // A rough count of the characters that fit on a row; each width other than 58 is taken as the
    // wide roll.
    const qsizetype perLine = width == 58 ? 24 : 36;
    qint64 rows = 0;
    // Whole division plus one leans to the tall side: at 24 a row, 50 characters count as 3 rows,
    // exactly 24 count as 2, and an empty line still counts as 1.
    for (const QString& line : lines) rows += line.size() / perLine + 1;
    // Millimetres: 5 for each row and 32 on top. Ten rows give 82; three give 47 and are raised to
    // 70; sixty give 332 and are cut to 270, with the text that does not fit flowing onto another
    // page in PagePainter.
    const qint64 height = std::clamp<qint64>(rows * 5 + 32, 70, 270);
    const double margin = 4 * pointsPerMm;
    return {.width = width * pointsPerMm,
            .height = double(height) * pointsPerMm,
            .marginLeft = margin,
            .marginTop = margin,
            .marginRight = margin,
            .marginBottom = margin};
}

QByteArray PrintableDocument::render(int width) const {
    QByteArray bytes;
    {
        // The inner block destroys the writer and then the buffer before bytes is looked at, so
        // the PDF is complete by the time it is returned.
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(printable(title));
        writer.setCreator(QStringLiteral("Quamira PDV"));
        // Must come before PagePainter is built, which reads the resolution in its constructor; at
        // 600 dpi the 9 point body text is 75 pixels high.
        writer.setResolution(600);
        if (!writer.setPageLayout(pageLayoutOf(formatFor(width))))
            throw FormatError(QStringLiteral("Formato de página inválido."));
        PagePainter(writer, title).paint(lines);
    }
    if (bytes.isEmpty()) throw FormatError(QStringLiteral("Não foi possível gerar o PDF."));
    return bytes;
}

// ---- printing and saving -----------------------------------------------------------------------

PrintGateway& printGateway() {
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid.
    static SystemPrintGateway system;
    return installedGateway ? *installedGateway : system;
}

void setPrintGateway(PrintGateway* gateway) {
    installedGateway = gateway;
}

void showDocument(QWidget* context, const PrintableDocument& document, ManagementController& management,
                  std::optional<int> initialWidth) {
    // Without a width from the caller the controller's print width is used; it is the width the
    // preview starts with, and the chips can change it for this preview alone.
    const int width = initialWidth.value_or(int(management.printWidth()));
    DocumentDialog dialog(context, document, management, width);
    dialog.exec();
}

// The work changes threads between its steps: make runs on the pool, the path is asked for on the
// screen's thread, the file is written on the pool, and finish runs on the screen's thread again.
// This function returns before that, so each step carries its own copies of what follows. make
// must not touch widgets, since it is called off the screen's thread.
void exportOnWorker(QWidget* context, const QString& fileName, std::function<QString()> make,
                    const std::function<void()>& done) {
    QPointer<QWidget> screen(context);
    // Each step answers through qApp, on the screen's thread, where screen may be read.
    const auto finish = [screen, done](bool failed) {
        // With the screen gone, done is not called either, so it may refer to things that live as
        // long as the screen. A screen that still exists but is hidden gets its done without a
        // message.
        if (!screen) return;
        if (failed && screen->isVisible()) posMessage(screen, fileFailed);
        if (done) done();
    };
    const auto write = [screen, fileName, finish](const std::optional<QByteArray>& bytes) {
        if (!screen) return;
        // No value means that make threw. An empty text is a value and goes on to be saved as an
        // empty file.
        if (!bytes) return finish(true);
        // The operator went on to another screen meanwhile: no dialog over it.
        if (!screen->isVisible()) return finish(false);
        const std::optional<QString> path =
            platformDialogs().choosePathToSave(screen.data(), QStringLiteral("Salvar arquivo"), fileName);
        // Leaving the dialog is not a failure: done still runs, so a caller that waits for it is
        // released, but no message appears.
        if (!path || path->isEmpty()) return finish(false);
        QThreadPool::globalInstance()->start([path = *path, bytes = *bytes, finish] {
            bool failed = false;
            // An exception must not leave a task of the thread pool, so it is logged here and
            // crosses to the screen's thread as a plain flag.
            try {
                writeFileReplacing(path, bytes);
            } catch (...) {
                qCWarning(lcUiRegister) << "exporting a file failed:" << caughtError();
                failed = true;
            }
            QMetaObject::invokeMethod(qApp, [finish, failed] { finish(failed); });
        });
    };
    QThreadPool::globalInstance()->start([make = std::move(make), write] {
        std::optional<QByteArray> bytes;
        try {
            // The conversion to UTF-8 stays on the worker too, so a long text does not hold up the
            // screen; if anything here throws, bytes stays without a value.
            bytes = make().toUtf8();
        } catch (...) {
            qCWarning(lcUiRegister) << "making an export failed:" << caughtError();
        }
        QMetaObject::invokeMethod(qApp, [write, bytes = std::move(bytes)] { write(bytes); });
    });
}

void exportText(QWidget* context, const QString& fileName, const QString& content) {
    QPointer<QWidget> screen(context);
    whenFinished(exportThroughDialog(context, QStringLiteral("Salvar arquivo"), fileName, content.toUtf8()),
                 qApp, [screen](QFuture<void> saving) {
                     // failureOf() stands first so that the future is always read; the message
                     // then needs a screen that still exists and is shown.
                     if (failureOf(std::move(saving)) && screen && screen->isVisible()) posMessage(screen, fileFailed);
                 });
}
