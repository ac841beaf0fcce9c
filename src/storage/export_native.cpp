#include "storage/export_native.h"

#include "common/future_util.h"
#include "common/storage_error.h"

#include <QDir>
#include <QSaveFile>

namespace {

SaveDialog& installedDialog() {
    static SaveDialog dialog;
    return dialog;
}

}  // namespace

void setSaveDialog(SaveDialog dialog) {
    installedDialog() = std::move(dialog);
}

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        const QString detail = file.errorString();
        file.cancelWriting();
        throw StorageError(
            StorageError::Kind::unavailable,
            QStringLiteral("Não foi possível salvar %1: %2.").arg(QDir::toNativeSeparators(path), detail));
    }
}

QFuture<void> exportFile(const QString& name, const QByteArray& bytes) {
    return futureOf([&] {
        const SaveDialog& dialog = installedDialog();
        if (!dialog)
            throw StorageError(StorageError::Kind::unavailable,
                               QStringLiteral("Nenhum diálogo para salvar arquivos está disponível."));
        const std::optional<QString> path = dialog(name);
        if (!path || path->isEmpty()) return;
        writeFileReplacing(*path, bytes);
    });
}
