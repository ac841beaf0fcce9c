/*
 * Exports bytes to a path picked through one process-wide dialog slot, all on the calling thread,
 * so the future returned is already finished and carries any StorageError thrown on the way.
 */
#include "storage/export_native.h"

#include "common/future_util.h"
#include "common/storage_error.h"

#include "storage/storage_logging.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>
#include <QStorageInfo>

namespace {

SaveDialog& installedDialog() {
    static SaveDialog dialog;
    return dialog;
}

// Why a file could not be saved, in Portuguese; the system's own text went to the log.
StorageError saveFailure(const QString& path, qint64 size) {
    const QString where = QDir::toNativeSeparators(path);
    const QFileInfo target(path);
    const QString folder = target.absolutePath();
    // Only an existing target can be refused here; a new file is judged by its folder below.
    if (target.exists() && !target.isWritable())
        return StorageError(StorageError::Kind::readOnly,
                            QStringLiteral("O arquivo %1 não pode ser gravado.").arg(where));
    if (!QFileInfo(folder).isWritable())
        return StorageError(StorageError::Kind::readOnly,
                            QStringLiteral("A pasta %1 não pode ser gravada.")
                                .arg(QDir::toNativeSeparators(folder)));
    const QStorageInfo volume(folder);
    // A negative count means the free space is unknown, so it proves nothing. The 4096 bytes are a
    // margin: with 14000 free, saving 10000 counts as full, since 14096 are wanted.
    if (volume.isValid() && volume.bytesAvailable() >= 0 && volume.bytesAvailable() < size + 4096)
        return StorageError(StorageError::Kind::full,
                            QStringLiteral("Não há espaço livre no disco para salvar %1.").arg(where));
    return StorageError(StorageError::Kind::unavailable, QStringLiteral("Não foi possível salvar %1.").arg(where));
}

}  // namespace

void setSaveDialog(SaveDialog dialog) {
    installedDialog() = std::move(dialog);
}

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
    QSaveFile file(path);
    // The order matters: commit() replaces the target, so it runs only after every byte was
    // accepted.
    const bool written =
        file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit();
    if (!written) {
        // Logged before cancelWriting(), which can overwrite the error text.
        qCWarning(lcStorage) << "writing" << path << "failed:" << file.errorString();
        file.cancelWriting();
        throw saveFailure(path, bytes.size());
    }
}

QFuture<void> exportFile(const QString& name, const QByteArray& bytes) {
    // Capturing by reference holds because futureOf runs the step before it returns.
    return futureOf([&] {
        const SaveDialog& dialog = installedDialog();
        if (!dialog)
            throw StorageError(StorageError::Kind::unavailable,
                               QStringLiteral("Nenhum diálogo para salvar arquivos está disponível."));
        const std::optional<QString> path = dialog(name);
        // An empty path counts as a cancel too.
        if (!path || path->isEmpty()) return;
        writeFileReplacing(*path, bytes);
    });
}
