#pragma once

#include "builders.h"
#include "pos/controller.h"
#include "pos/management.h"
#include "ui/common/documents.h"
#include "ui/common/pos_dialog.h"
#include "ui/ui_test_support.h"

#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>

inline Product pieceProduct(const QString& code, const QString& name, qint64 price) {
    return Product{.code = code, .name = name, .price = price};
}

inline Product kiloProduct(const QString& code, const QString& name, qint64 price) {
    return Product{.code = code, .name = name, .price = price, .unit = ProductUnit::kilogram};
}

// Output of a poppler tool run on the PDF bytes; empty when the tool is not installed.
inline QString popplerOutput(const QString& tool, const QByteArray& pdf, QStringList arguments = {}) {
    const QString program = QStandardPaths::findExecutable(tool);
    if (program.isEmpty()) return {};
    QTemporaryFile file;
    if (!file.open()) return {};
    file.write(pdf);
    file.flush();
    QProcess process;
    arguments << file.fileName();
    if (tool == QLatin1String("pdftotext")) arguments << QStringLiteral("-");
    process.start(program, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// The first page's size in points as pdfinfo reports it; the writer keeps whole points.
inline QSizeF pdfPageSize(const QByteArray& pdf) {
    const QRegularExpressionMatch match =
        QRegularExpression("Page size:\\s+([0-9.]+) x ([0-9.]+) pts").match(popplerOutput("pdfinfo", pdf));
    return {match.captured(1).toDouble(), match.captured(2).toDouble()};
}

inline bool hasPoppler() {
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

// A counter engine with its back office and a shown window for dialogs to open over.
class CashFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        window.resize(1000, 700);
        window.show();
    }

    static QString outcomeOf(QWidget* modal) {
        auto* label = modal->findChild<QLabel*>(QStringLiteral("document-outcome"));
        return label && label->isVisible() ? label->text() : QString();
    }

    PosController pos{QStringLiteral("Ana")};
    ManagementController management{pos, {}};
    QWidget window;
};
