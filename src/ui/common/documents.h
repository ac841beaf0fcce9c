#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class ManagementController;
class QWidget;
struct FiscalDocument;
struct SaleLine;
struct SaleRecord;

// Page size and margins in points.
struct PageFormat {
    double width = 0;
    double height = 0;
    double marginLeft = 0;
    double marginTop = 0;
    double marginRight = 0;
    double marginBottom = 0;
};

// A document the program prints or saves as PDF: a file stem, a title and plain text lines, laid
// out on a receipt roll (58 or 80 mm) or on A4.
struct PrintableDocument {
    QString fileName;  // stem: print-job name, PDF file name, key of the print attempts
    QString title;
    QStringList lines;
    bool fullPage = false;

    static PrintableDocument receipt(const SaleRecord& record, const QString& header);
    static PrintableDocument fiscal(const FiscalDocument& document, const ManagementController& management);
    static QString lineText(const SaleLine& line);

    PageFormat formatFor(int width) const;
    // The PDF bytes; throws FormatError when the PDF cannot be produced.
    QByteArray render(int width) const;
};

// Prints through the system print dialog. True when the job was sent, false when the operator
// cancelled the dialog; a failure of the print service throws FormatError.
class PrintGateway {
  public:
    virtual ~PrintGateway() = default;
    virtual bool printDocument(QWidget* context, const PrintableDocument& document, int width) = 0;
};
// The gateway in use (the system's unless a test installs another); never null.
PrintGateway& printGateway();
void setPrintGateway(PrintGateway* gateway);  // null restores the system's

// The modal preview with printing and saving as PDF; returns when the preview closes.
void showDocument(QWidget* context, const PrintableDocument& document, ManagementController& management,
                  std::optional<int> initialWidth = std::nullopt);

// Saves text as UTF-8 through the save dialog; a failure shows a floating message while the
// context is still shown. A cancelled dialog writes nothing.
void exportText(QWidget* context, const QString& fileName, const QString& content);

// exportText for a file made from the whole history: the text is made and the file written on a
// worker, while the save dialog asks for the place on the screen's thread (only if context is still
// shown once the text is made). done runs on the screen's thread once the file is written, left or
// refused (its failure shown as exportText shows it), and only while context lives.
void exportOnWorker(QWidget* context, const QString& fileName, std::function<QString()> make,
                    const std::function<void()>& done);
