/*
 * Answers document calls with empty values, except that receipt() carries a fixed file name and
 * the given header as title. Printing goes through printGateway(), which falls back to a gateway
 * that answers false while none is installed.
 */
#include "ui/documents.h"

// Placeholder until the documents land; keeps the screens that print linkable.
PrintableDocument PrintableDocument::receipt(const SaleRecord&, const QString& header) {
    return {.fileName = QStringLiteral("venda"), .title = header};
}
PrintableDocument PrintableDocument::fiscal(const FiscalDocument&, const ManagementController&) { return {}; }
QString PrintableDocument::lineText(const SaleLine&) { return {}; }
PageFormat PrintableDocument::formatFor(int) const { return {}; }
QByteArray PrintableDocument::render(int) const { return {}; }
namespace {
class NoPrint : public PrintGateway {
  public:
    bool printDocument(QWidget*, const PrintableDocument&, int) override { return false; }
};
PrintGateway* installed = nullptr;
}  // namespace
PrintGateway& printGateway() {
    static NoPrint none;
    return installed ? *installed : none;
}
// Only the pointer is kept: the gateway must outlive its use, and null brings the fallback back.
void setPrintGateway(PrintGateway* gateway) { installed = gateway; }
void showDocument(QWidget*, const PrintableDocument&, ManagementController&, std::optional<int>) {}
void exportText(QWidget*, const QString&, const QString&) {}
