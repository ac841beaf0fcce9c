#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QThreadPool>
#include <QStringList>

#include <ostream>

// Readable failure output for Qt texts.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}
inline void PrintTo(const QStringList& texts, std::ostream* out) {
    *out << '{' << texts.join(" | ").toStdString() << '}';
}
inline void PrintTo(const QByteArray& bytes, std::ostream* out) {
    *out << '"' << QString::fromUtf8(bytes).replace("\r", "\\r").replace("\n", "\\n").toStdString() << '"';
}

// Lets queued rebuilds run, the reports' workers end and the replaced content go, so lookups see the
// screen as shown. A flow that ends after a dialog queues its refresh from inside a pass, and a
// report comes back a pass after its worker started, hence a few passes.
inline void settle() {
    for (int pass = 0; pass < 5; ++pass) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}
