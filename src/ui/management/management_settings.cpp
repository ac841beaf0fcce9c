/*
 * Builds the back office's settings column and runs the flows its buttons start: editing the
 * settings, testing the printer, saving a backup and restoring one. A refresh lays the sections
 * out again from the ManagementController and the hooks in the options, and the buttons call back
 * into the area. Restoring is a free function that needs just a widget and a hook, so it does not
 * depend on the area surviving: it picks and reads a file, asks for confirmation, starts the hook
 * and tells the outcome once the hook's future ends.
 */
#include "pos/management.h"
#include "ui/common/design.h"
#include "ui/common/material_icons.h"
#include "ui/common/documents.h"
#include "ui/common/format.h"
#include "ui/common/management_area_kit.h"
#include "ui/management/management_areas.h"
#include "ui/common/operation_form.h"
#include "ui/common/platform_dialogs.h"
#include "ui/common/ui_logging.h"

#include <QApplication>
#include <QFile>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QVBoxLayout>

namespace {

// The form offers these two labels and editSettings compares the answer with managerProfile, so
// both places must go on sharing the same constants.
const QString managerProfile = QStringLiteral("Gerente");
const QString operatorProfile = QStringLiteral("Operador");

const QString partText = QStringLiteral("Confira se o backup pertence a esta edição e tente novamente.");
// restoreRefusal compares this with the whole message of a FormatError; any difference in wording
// means the advice in partText is not added.
const QString otherEdition = QStringLiteral("Arquivo de outra edição ou versão.");

// A backup that is not restored, and why.
QString refusal(const QString& reason) {
    return QStringLiteral("Backup não restaurado. ") + reason;
}

// The whole file as text, or why it cannot be taken: it cannot be read, is too large or is not UTF-8.
struct BackupText {
    // An empty file gives empty text with no refusal, so callers must test refused and not text.
    QString text;
    QString refused;  // empty when the text was read
};

// File errors and oversize files come back as words in refused, not as exceptions; the system's
// own error text goes to the log alone.
BackupText readBackup(const QString& path) {
    const auto refused = [](const QString& reason) { return BackupText{.refused = reason}; };
    const QString large = QStringLiteral("O arquivo é grande demais para ser um backup.");
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcUiManagement) << "opening a backup failed:" << file.errorString();
        return refused(QStringLiteral("O arquivo não pôde ser lido."));
    }
    // A file that states its size is turned away before memory is reserved for it. Exactly
    // maxBackupBytes still passes, here and in the loop.
    if (file.size() > maxBackupBytes) return refused(large);
    // In pieces: a device that reports no size may still stream without end.
    QByteArray bytes;
    bytes.reserve(qsizetype(file.size()));
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (;;) {
        const qint64 got = file.read(chunk.data(), chunk.size());
        // read() gives a negative count for an error and 0 at the end, so a failure halfway is not
        // taken for a short but complete file.
        if (got < 0) {
            qCWarning(lcUiManagement) << "reading a backup failed:" << file.errorString();
            return refused(QStringLiteral("O arquivo não pôde ser lido."));
        }
        if (got == 0) break;
        // Tested before the append, so bytes does not grow past the limit: with room for 10 more
        // bytes, a piece of 10 is taken and one of 11 is refused.
        if (bytes.size() + got > maxBackupBytes) return refused(large);
        bytes.append(chunk.constData(), qsizetype(got));
    }
    // Stateless makes a character cut off at the end of the data count as an error; otherwise the
    // decoder would keep its first bytes for a next call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::Stateless);
    // decode() returns a proxy that converts when it is assigned to a QString. With auto here,
    // hasError() below would be asked before anything was decoded.
    QString text = decoder.decode(bytes);
    if (decoder.hasError()) return refused(QStringLiteral("Arquivo inválido: o texto não é JSON em UTF-8."));
    return BackupText{.text = std::move(text)};
}

// Why a restore failed, in the words of what refused it: the parser, the envelope (another edition or
// version, where the flow's own advice holds), the engines naming the record and the field, or the
// store saying what is wrong with the disk. What is not ours to word says only that it failed.
QString restoreRefusal(const std::exception_ptr& error) {
    try {
        // Rethrowing is how the stored exception gets its type back for the handlers. The pointer
        // must not be null; both callers take it from std::current_exception() inside a catch
        // block.
        std::rethrow_exception(error);
    } catch (const FormatError& failure) {
        // Gives three sentences in a row: the prefix from refusal(), the edition message, then the
        // advice to check the backup and try again.
        if (failure.message() == otherEdition) return refusal(otherEdition + QLatin1Char(' ') + partText);
        return refusal(failure.message());
    } catch (...) {
        return refusal(QStringLiteral("Não foi possível restaurar o backup."));
    }
}

}  // namespace

// Returns as soon as the restore has started; the watcher tells how it ended. Giving up the file
// choice or the confirmation ends the flow without a message.
void choosePosBackup(QWidget* context, const std::function<QFuture<void>(const QString&)>& restore) {
    // The context may be deleted while a dialog is up, so guard is tested again before context is
    // next used.
    QPointer<QWidget> guard(context);
    // A restore rebuilds the shell's areas, this one included: its outcome is told on the window.
    QPointer<QWidget> window(context ? context->window() : nullptr);
    // Captured by value because the watcher calls it after this function has returned. With both
    // widgets gone, the outcome is not told.
    const auto tell = [guard, window](const QString& text) {
        if (guard)
            posMessage(guard, text);
        else if (window)
            posMessage(window, text);
    };
    QFuture<void> done;
    try {
        const std::optional<QString> path =
            platformDialogs().chooseFileToOpen(context, QStringLiteral("Restaurar backup"),
                                               {FileTypeFilter{QStringLiteral("Backup do Quamira"),
                                                               {QStringLiteral("application/json")},
                                                               {QStringLiteral("json")}}});
        if (!path || !guard) return;
        const BackupText backup = readBackup(*path);
        if (!guard) return;
        if (!backup.refused.isEmpty()) return tell(refusal(backup.refused));
        // Tested before the confirmation, so nobody is asked to agree to a restore that has no
        // hook to run it.
        if (!restore) return tell(refusal(QStringLiteral("Não foi possível restaurar o backup.")));
        if (!confirmPosAction(context, QStringLiteral("Restaurar"),
                              QStringLiteral("Os dados locais desta edição serão substituídos."),
                              QStringLiteral("Restaurar backup?"), true) ||
            !guard)
            return;
        // The hook may refuse by throwing here or through its future; both ways end in
        // restoreRefusal.
        done = restore(backup.text);
    } catch (...) {
        qCWarning(lcUiManagement) << "restoring a backup was refused:" << caughtError();
        return tell(restoreRefusal(std::current_exception()));
    }
    // A watcher also hears of a cancelled restore, which a continuation would skip.
    auto* watcher = new QFutureWatcher<void>;
    // The watcher has no parent, so it outlives a context that the restore replaces, and it has to
    // free itself.
    QObject::connect(watcher, &QFutureWatcher<void>::finished, watcher, [watcher, tell] {
        // deleteLater and not delete, as this handler runs inside the watcher's own signal.
        watcher->deleteLater();
        QFuture<void> future = watcher->future();
        try {
            // The future has already finished, so this does not block; it is called because it
            // rethrows the exception the restore stored.
            future.waitForFinished();
        } catch (...) {
            qCWarning(lcUiManagement) << "restoring a backup failed:" << caughtError();
            return tell(restoreRefusal(std::current_exception()));
        }
        // Qt marks a future that holds an exception as cancelled too, so the exception has to be
        // ruled out above before this test can mean an interruption.
        tell(future.isCanceled() ? refusal(QStringLiteral("A restauração foi interrompida."))
                                 : QStringLiteral("Backup restaurado."));
    });
    // Set after the connection, so that a restore which has already finished is still heard.
    watcher->setFuture(done);
}

// ---- SettingsArea -------------------------------------------------------------------------------

SettingsArea::SettingsArea(ManagementController& management, ManagementPageOptions options, QWidget* parent)
    : ManagementArea(management, parent), options_(std::move(options)) {
    setObjectName(QStringLiteral("settings-area"));
    // Called from this constructor, where options_ is already set and a virtual call reaches this
    // class's refresh().
    refreshNow();
}

void SettingsArea::refresh() {
    QVBoxLayout* column = freshColumn();
    build(content(), column);
    // The stretch takes up spare height, so the sections stay together at the top.
    column->addStretch(1);
    // Widgets created under a parent that is already visible stay hidden until they are shown.
    content()->show();
}

// The controls that depend on a hook are left out when it is empty, because calling an empty
// std::function throws.
void SettingsArea::build(QWidget* content, QVBoxLayout* column) {
    using Style = PosDialog::ActionStyle;
    if (options_.onConfigureRestaurant) {
        QVBoxLayout* restaurant = office::addSection(column, content, QStringLiteral("Restaurante"),
                                                     QStringLiteral("settings-restaurant"));
        QWidget* parent = restaurant->parentWidget();
        QAbstractButton* row =
            office::tapRow(QStringLiteral("Salão e mesas"), {}, office::chevron(parent), parent);
        row->setObjectName(QStringLiteral("settings-tables"));
        auto* icon = new QLabel(row);
        icon->setPixmap(materialIconPixmap(u"table_restaurant", QColor(PosColors::primary), 22));
        // Mouse events pass through the icon to the row, so a click on it counts as a click on the
        // row.
        icon->setAttribute(Qt::WA_TransparentForMouseEvents);
        // The cast is unchecked: it relies on tapRow() giving its row a QHBoxLayout. Index 0 puts
        // the icon before the text.
        static_cast<QHBoxLayout*>(row->layout())->insertWidget(0, icon);
        connect(row, &QAbstractButton::clicked, this,
                [this] { guarded([this] { options_.onConfigureRestaurant(this); }); });
        restaurant->addWidget(row);
    }

    QVBoxLayout* store = office::addSection(column, content, QStringLiteral("Loja e operador"),
                                            QStringLiteral("settings-store"));
    // Reassigned at the start of each later section, so that the widgets made there get that
    // section's panel as parent.
    QWidget* parent = store->parentWidget();
    store->addWidget(office::plainLabel(management_.issuer() + QStringLiteral(" · ") + management_.city() +
                                            QLatin1Char('/') + management_.state(),
                                        parent, false, true));
    store->addWidget(office::plainLabel(management_.device() + QStringLiteral(" · ") +
                                            management_.operatorName() + QStringLiteral(" · ") +
                                            (management_.manager() ? QStringLiteral("Gerente de teste")
                                                                   : QStringLiteral("Operador de teste")),
                                        parent, true));
    auto* storeActions = new FlowLayout;
    storeActions->addWidget(office::button(QStringLiteral("Editar configuração"), Style::tonal, parent,
                                           [this] { editSettings(); }));
    storeActions->addWidget(office::button(QStringLiteral("Testar impressora"), Style::outlined, parent,
                                           [this] { testPrinter(); }));
    store->addLayout(storeActions);

    QVBoxLayout* device = office::addSection(column, content, QStringLiteral("Dados do dispositivo"),
                                             QStringLiteral("settings-device"));
    parent = device->parentWidget();
    device->addWidget(office::plainLabel(options_.storageLabel, parent, true));
    if (options_.onExportBackup || options_.onImportBackup) {
        auto* backup = new FlowLayout;
        if (options_.onExportBackup)
            backup->addWidget(office::button(QStringLiteral("Exportar backup"), Style::outlined, parent,
                                             [this] { exportBackup(); }));
        if (options_.onImportBackup) {
            backup->addWidget(office::button(
                QStringLiteral("Restaurar backup"), Style::outlined, parent,
                [this] { guarded([this] { choosePosBackup(this, options_.onImportBackup); }); }));
        }
        device->addLayout(backup);
    }

    QVBoxLayout* prints = office::addSection(column, content, QStringLiteral("Tentativas de impressão"),
                                             QStringLiteral("settings-prints"));
    parent = prints->parentWidget();
    const QList<json::object> attempts = management_.printAttempts();
    if (attempts.isEmpty())
        prints->addWidget(office::plainLabel(QStringLiteral("Nenhuma tentativa registrada."), parent, true));
    // At most the first 40 attempts, in the engine's order: of 55, those at 0 to 39 get a row.
    for (qsizetype i = 0; i < qMin<qsizetype>(attempts.size(), 40); ++i) {
        const json::object& attempt = attempts[i];
        const QString at = looseString(attempt, "at");
        // A time that cannot be parsed is shown as it was stored, so the attempt keeps its row.
        const std::optional<Moment> moment = Moment::parse(at);
        prints->addWidget(office::row(
            looseString(attempt, "document"),
            looseString(attempt, "status") + QStringLiteral(" · ") + (moment ? timeLabel(*moment) : at),
            nullptr, parent));
    }
}

void SettingsArea::editSettings() {
    const bool wasManager = management_.manager();
    // Any width other than 80 starts the form at 58 mm. A stored 72, for example, becomes 58 when
    // the form is saved untouched.
    const qint64 width = management_.printWidth();
    // The answers are read back by position, a[0] to a[6], so adding or moving a field means
    // renumbering the call below.
    const QList<OperationField> fields{
        {.label = QStringLiteral("Emitente de teste"), .initial = management_.issuer(), .required = true},
        {.label = QStringLiteral("UF"),
         .initial = management_.state(),
         .required = true,
         .validator = [](const QString& text) -> std::optional<QString> {
             // Anchored, so the whole text must be two letters: "SP" and "sp" pass, "SPA" and "S1"
             // do not. Being static, it is compiled once.
             static const QRegularExpression letters(
                 QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{2}")));
             if (letters.match(text).hasMatch()) return std::nullopt;
             return QStringLiteral("Informe a sigla da UF.");
         }},
        {.label = QStringLiteral("Município"), .initial = management_.city(), .required = true},
        {.label = QStringLiteral("Terminal"), .initial = management_.device(), .required = true},
        {.label = QStringLiteral("Operador"), .initial = management_.operatorName(), .required = true},
        {.label = QStringLiteral("Perfil de teste"),
         .initial = wasManager ? managerProfile : operatorProfile,
         .options = {operatorProfile, managerProfile},
         .required = true},
        {.label = QStringLiteral("Bobina"),
         .initial = width == 80 ? QStringLiteral("80 mm") : QStringLiteral("58 mm"),
         .options = {QStringLiteral("58 mm"), QStringLiteral("80 mm")},
         .required = true},
    };
    // The step borrows fields by reference, so guarded() must run it before returning and not
    // queue it.
    guarded([this, &fields] {
        QPointer<SettingsArea> guard(this);
        const std::optional<QStringList> answer =
            showOperationForm(this, QStringLiteral("Editar configuração"), fields, QStringLiteral("Salvar"));
        // management_ is reached through this, so the area must still exist when the form closes.
        if (!answer || !guard) return;
        const QStringList& a = *answer;
        // The state goes before the city, as in the form. The first five arguments are all
        // strings, so a swap would still compile.
        management_.updateSettings(a[0], a[1], a[2], a[3], a[4], a[5] == managerProfile,
                                   a[6] == QStringLiteral("58 mm") ? 58 : 80);
    });
}

void SettingsArea::testPrinter() {
    const PrintableDocument document{
        .fileName = QStringLiteral("teste-impressora"),
        .title = QStringLiteral("Teste de impressão"),
        .lines = {management_.issuer(), management_.device(), timeLabel(Moment::now())},
        .fullPage = false,
    };
    guarded([this, &document] { showDocument(this, document, management_); });
}

void SettingsArea::exportBackup() {
    QString text;
    // The hook is called outside guarded(), so its failure gets its own log line and message, and
    // no save dialog opens.
    try {
        text = QString::fromUtf8(options_.onExportBackup());
    } catch (...) {
        qCWarning(lcUiManagement) << "exporting a backup failed:" << caughtError();
        posMessage(this, QStringLiteral("Não foi possível salvar o arquivo."));
        return;
    }
    guarded([this, &text] { exportText(this, QStringLiteral("quamira-pdv-backup.json"), text); });
}
