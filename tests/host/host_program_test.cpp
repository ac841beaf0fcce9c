#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

struct RunResult {
    int exitCode = -1;
    QStringList probe;  // the lines that the stand-in library wrote
};

// A copy of the program with `library` (if any) as its data/app.so, so each run has its own layout.
class InstalledHost {
  public:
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
        QTemporaryDir elsewhere;
        QDir(elsewhere.path()).mkpath(QStringLiteral("data"));
        QFile::copy(QStringLiteral(PDV_NO_ENTRY_APP), elsewhere.filePath(QStringLiteral("data/app.so")));
        const QString probeFile = elsewhere.filePath(QStringLiteral("probe.txt"));

        QProcess process;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        env.insert(QStringLiteral("PDV_PROBE_OUT"), probeFile);
        for (const QString& entry : environment) env.insert(entry.section('=', 0, 0), entry.section('=', 1));
        process.setProcessEnvironment(env);
        process.setWorkingDirectory(elsewhere.path());
        process.setProcessChannelMode(QProcess::ForwardedChannels);
        process.start(folder_.filePath(QStringLiteral("quamira_pdv")), arguments);
        RunResult result;
        if (!process.waitForFinished(60000)) {
            process.kill();
            process.waitForFinished();
            ADD_FAILURE() << "quamira_pdv did not finish";
            return result;
        }
        result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        QFile probe(probeFile);
        if (probe.open(QIODevice::ReadOnly)) {
            result.probe = QString::fromUtf8(probe.readAll()).split('\n', Qt::SkipEmptyParts);
        }
        return result;
    }

  private:
    QTemporaryDir folder_;
};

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
    EXPECT_TRUE(result.probe.contains(QStringLiteral("physical=1920x1080")));
}

TEST(HostProgram, ExitsWithOneWhenTheApplicationCannotBeHad) {
    QTemporaryDir scratch;
    const QString notALibrary = scratch.filePath(QStringLiteral("text.so"));
    QFile text(notALibrary);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a library\n");
    text.close();

    struct Case {
        const char* name;
        QString library;
        QStringList environment;
    };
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

}  // namespace
