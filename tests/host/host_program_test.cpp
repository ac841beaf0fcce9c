/*
 * Runs the built host program as a separate process and judges it from outside, by its exit code
 * and the files it leaves. InstalledHost lays out a private copy of the program with a chosen
 * library, and run() starts it and collects the lines a probe library writes to the file named in
 * PDV_PROBE_OUT. The last test instead starts the real application, sends it a signal and then
 * examines its SQLite store. Qt's offscreen platform lets all this run without a display.
 */
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>

namespace {

struct RunResult {
    // Stays -1 when the program crashed or had to be killed, so it matches neither 0 nor 1, the
    // codes the tests expect.
    int exitCode = -1;
    QStringList probe;  // the lines that the stand-in library wrote
};

// A copy of the program with `library` (if any) as its data/app.so, so each run has its own layout.
class InstalledHost {
  public:
    // An empty library leaves data/app.so out altogether. The checks are EXPECT because gtest's
    // ASSERT macros return from the function, which a constructor does not allow.
    explicit InstalledHost(const QString& library) {
        const QString exe = folder_.filePath(QStringLiteral("quamira_pdv"));
        EXPECT_TRUE(QFile::copy(QStringLiteral(PDV_HOST_EXECUTABLE), exe));
        if (!library.isEmpty()) {
            QDir(folder_.path()).mkpath(QStringLiteral("data"));
            EXPECT_TRUE(QFile::copy(library, folder_.filePath(QStringLiteral("data/app.so"))));
        }
    }

    // Runs from another folder that holds a data/app.so of its own, which must not be the one loaded.
    RunResult run(const QStringList& arguments, const QStringList& environment = {}) {
        // The library placed here has no entry point, so a host that looked in the working
        // directory rather than beside its own program would fail the runs that expect 0.
        QTemporaryDir elsewhere;
        QDir(elsewhere.path()).mkpath(QStringLiteral("data"));
        QFile::copy(QStringLiteral(PDV_NO_ENTRY_APP), elsewhere.filePath(QStringLiteral("data/app.so")));
        const QString probeFile = elsewhere.filePath(QStringLiteral("probe.txt"));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PDV_PROBE_OUT"), probeFile);
        // Applied last, so an entry overrides the settings above. Only the first = separates name
        // from value; any later one stays in the value.
        for (const QString& entry : environment) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(elsewhere.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(folder_.filePath(QStringLiteral("quamira_pdv")), arguments);
        RunResult result;
        if (!process.waitForFinished(60000)) {
            // kill() does not wait, and the second wait lets the process end before its QProcess
            // and the temporary folder are destroyed.
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "quamira_pdv did not finish";
            return result;
        }
        // exitCode() means nothing after a crash.
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        QFile probe(probeFile);
        // A host that never reached the probe leaves no file, and the list stays empty.
        if (probe.open(QIODevice::ReadOnly)) {
            result.probe = QString::fromUtf8(probe.readAll()).split('\n', Qt::SkipEmptyParts);
        }
        return result;
    }

    QString program() const { return folder_.filePath(QStringLiteral("quamira_pdv")); }

  private:
    // Deleted with this object, so an InstalledHost must outlive any process started from it.
    QTemporaryDir folder_;
};

// Arguments are compared as hex, which keeps spaces, accents and empty ones distinct: "p\xc3\xa3o"
// becomes arg=70c3a36f and the empty argument a bare arg=. The count leaves out the program name.
QStringList argumentLines(const QList<QByteArray>& arguments) {
    QStringList lines{QStringLiteral("argc=%1").arg(arguments.size())};
    for (const QByteArray& argument : arguments)
        lines << QStringLiteral("arg=") + QString::fromLatin1(argument.toHex());
    return lines << QStringLiteral("end=null");
}

TEST(HostProgram, ShowsTheMainWindowAndHandsEveryArgumentToTheApplication) {
    InstalledHost host(QStringLiteral(PDV_PROBE_APP));
    // Options that Qt would take as its own must reach the application untouched.
    const QList<QByteArray> arguments{"-platform", "xcb", "duas palavras", "p\xc3\xa3o", "-reverse", ""};
    QStringList texts;
    for (const QByteArray& argument : arguments) texts << QString::fromUtf8(argument);

    const RunResult result = host.run(texts);

    EXPECT_EQ(result.exitCode, 0);
    // The order matters as well: the probe reports the window hidden, then the arguments, and only
    // afterwards the window shown with its title and geometry.
    QStringList expected{QStringLiteral("visible=0"), QStringLiteral("layout=1")};
    expected << argumentLines(arguments);
    expected << QStringLiteral("shown=1") << QStringLiteral("title=Quamira PDV")
             << QStringLiteral("pos=10,10") << QStringLiteral("size=1280x720")
             << QStringLiteral("physical=1280x720");
    EXPECT_EQ(result.probe, expected);
}

TEST(HostProgram, ScalesTheWindowByTheScreensPixelRatio) {
    InstalledHost host(QStringLiteral(PDV_PROBE_APP));
    const RunResult result = host.run({}, {QStringLiteral("QT_SCALE_FACTOR=1.5")});

    EXPECT_EQ(result.exitCode, 0);
    EXPECT_TRUE(result.probe.contains(QStringLiteral("argc=0")));
    EXPECT_TRUE(result.probe.contains(QStringLiteral("pos=10,10")));
    EXPECT_TRUE(result.probe.contains(QStringLiteral("size=1280x720")));
    // 1280 × 1.5 = 1920 and 720 × 1.5 = 1080; position and logical size stay as they are at ratio
    // 1.
    EXPECT_TRUE(result.probe.contains(QStringLiteral("physical=1920x1080")));
}

TEST(HostProgram, ExitsWithOneWhenTheApplicationCannotBeHad) {
    QTemporaryDir scratch;
    const QString notALibrary = scratch.filePath(QStringLiteral("text.so"));
    QFile text(notALibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    // Closed before the cases run, so the bytes are on disk when InstalledHost copies the file.
    text.close();

    struct Case {
        const char* name;
        QString library;
        QStringList environment;
    };
    // The last case loads the same probe library that succeeds above and makes it fail through its
    // environment, so the host must pass on a failure reported by the application too.
    const Case cases[] = {
        {"missing data/app.so", QString(), {}},
        {"not a library", notALibrary, {}},
        {"no entry point", QStringLiteral(PDV_NO_ENTRY_APP), {}},
        {"entry point fails", QStringLiteral(PDV_PROBE_APP), {QStringLiteral("PDV_PROBE_RESULT=1")}},
    };
    for (const Case& c : cases) {
        InstalledHost host(c.library);
        const RunResult result = host.run({QStringLiteral("--x")}, c.environment);
        EXPECT_EQ(result.exitCode, 1) << c.name;
        EXPECT_FALSE(result.probe.contains(QStringLiteral("shown=1"))) << c.name;
    }
}

// The first file under folder whose name ends so, or an empty text.
QString findFile(const QString& folder, const QString& suffix) {
    QDirIterator files(folder, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QString path = files.next();
        if (path.endsWith(suffix)) return path;
    }
    return {};
}

// Gives SQLite's own verdict, "ok" for a sound database, or an empty text when the file cannot be
// opened or queried. The text is copied before the statement is finalized, as SQLite frees it
// then, and the statement goes before the connection, which would otherwise refuse to close.
QString integrityOf(const QString& path) {
    sqlite3* db = nullptr;
    QString answer;
    if (sqlite3_open_v2(path.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
        sqlite3_stmt* statement = nullptr;
        if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &statement, nullptr) == SQLITE_OK &&
            sqlite3_step(statement) == SQLITE_ROW)
            answer = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(statement, 0)));
        sqlite3_finalize(statement);
    }
    sqlite3_close(db);
    return answer;
}

// A shutdown, a closed terminal or Ctrl+C ends the real program as closing its window does: exit
// code 0, and the store closed, its log folded into the file.
TEST(HostProgram, EndsCleanlyOnASignalToEnd) {
    // The real application library beside the built program, not the probe.
    const QString library = QFileInfo(QStringLiteral(PDV_HOST_EXECUTABLE)).dir().filePath(QStringLiteral("data/app.so"));
    ASSERT_TRUE(QFile::exists(library));
    for (const int number : {SIGTERM, SIGINT, SIGHUP}) {
        SCOPED_TRACE(number);
        InstalledHost host(library);
        QTemporaryDir home;
        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        // A fresh home for each signal, so every round creates its own store and the user's data
        // is left alone.
        env.insert(QStringLiteral("HOME"), home.path());
        env.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
        env.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(home.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(host.program(), {});
        ASSERT_TRUE(process.waitForStarted());

        // Once the store is open and the first screen shows.
        QElapsedTimer waited;
        waited.start();
        QString store;
        // Looks every 20 ms for up to 30 seconds, and gives up early if the program has already
        // ended.
        while ((store = findFile(home.path(), QStringLiteral(".sqlite"))).isEmpty() && waited.elapsed() < 30000 &&
               process.state() == QProcess::Running)
            QThread::msleep(20);
        ASSERT_FALSE(store.isEmpty()) << "the store was never created";
        // The file appears before the start is complete, so the program gets half a second more
        // and must still be running when the signal is sent.
        QThread::msleep(500);
        ASSERT_EQ(process.state(), QProcess::Running);

        ::kill(static_cast<pid_t>(process.processId()), number);
        if (!process.waitForFinished(30000)) {
            process.kill();
            process.waitForFinished();
            FAIL() << "the program did not end";
        }
        // A signal left to its default action would kill the process and show as a crash exit, so
        // NormalExit proves the program handled it.
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(process.exitCode(), 0);
        // SQLite normally deletes the write-ahead log when the last connection closes, so a
        // missing log and an empty one both count as folded in.
        const QFileInfo log(store + QStringLiteral("-wal"));
        EXPECT_TRUE(!log.exists() || log.size() == 0) << log.size();
        EXPECT_EQ(integrityOf(store), QStringLiteral("ok"));
    }
}

}  // namespace
