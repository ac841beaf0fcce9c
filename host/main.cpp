#include "app_entry.h"
#include "host_platform.h"
#include "host_window.h"

#include <QApplication>
#include <QDir>
#include <QLibrary>
#include <QPoint>
#include <QSize>

#include <cstdio>
#include <string>
#include <vector>

namespace {

// Beside the executable, never the working folder: started elsewhere the program would fail, or
// load whatever library sits there.
QString applicationLibraryPath() {
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("data/app.so"));
}

int run(const std::vector<std::string>& arguments) {
    std::unique_ptr<host::HostWindow> window = host::makeMainWindow();
    if (!window->create(QStringLiteral("Quamira PDV"), QPoint(10, 10), QSize(1280, 720))) return 1;

    QLibrary library(applicationLibraryPath());
    if (!library.load()) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }
    auto entry = reinterpret_cast<PdvAppMain>(library.resolve(PDV_APP_ENTRY_NAME));
    if (!entry) {
        std::fprintf(stderr, "%s\n", qPrintable(library.errorString()));
        return 1;
    }

    std::vector<const char*> argv;
    argv.reserve(arguments.size() + 1);
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    argv.push_back(nullptr);
    if (entry(window->contentArea(), static_cast<int>(arguments.size()), argv.data()) != 0) return 1;

    window->setExitOnClose(true);
    // A shutdown or a closed terminal ends the run without asking: the loop returns, the application
    // saves what it can as it does (aboutToQuit), and its widgets, the store with them, close on the
    // way out.
    host::quitOnTermination([] { QCoreApplication::exit(0); });
    window->showAfterFirstFrame();
    const int code = QApplication::exec();
    host::releaseProcess();
    // QLibrary leaves the library loaded: the application's widgets, destroyed with the window
    // on the way out, still need its code.
    return code;
}

}  // namespace

int main(int argc, char** argv) {
    host::prepareProcess();
    const std::vector<std::string> arguments = host::applicationArguments(argc, argv);

    // Qt takes its own options out of the argv it is given and acts on them; every argument is the
    // application's, so Qt sees only the program name.
    static char fallbackName[] = "quamira_pdv";
    static char* qtArgv[] = {argc > 0 && argv[0] ? argv[0] : fallbackName, nullptr};
    static int qtArgc = 1;
    QApplication application(qtArgc, qtArgv);
    QApplication::setQuitOnLastWindowClosed(false);

    return run(arguments);
}
