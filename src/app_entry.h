#pragma once

// The one function that the application library data/app.so exports for the host (quamira_pdv).

class QWidget;

#if defined(_WIN32)
#define PDV_APP_EXPORT __declspec(dllexport)
#else
#define PDV_APP_EXPORT __attribute__((visibility("default")))
#endif

// The name the host resolves in the library.
#define PDV_APP_ENTRY_NAME "pdv_app_main"

extern "C" {

// Called once on the GUI thread, after the QApplication and the hidden main window exist and
// before the event loop runs.
// - host: the main window's empty content area, with a QVBoxLayout without margins; the
//   application adds its root widget to that layout. The host owns the window and destroys it,
//   with everything in it, when the window has been closed and the event loop has ended.
// - argc, argv: the command-line arguments after the program name, as UTF-8, in order
//   (argv[argc] is null). They stay valid while the program runs.
// Answers 0 when the root widget is in place; anything else makes the host exit with code 1
// without showing the window.
// Closing the window sends it a QCloseEvent, which the application may refuse (to save first, or to
// ask) and send again later. A signal or the session's end asks nothing: the event loop ends, and
// QCoreApplication::aboutToQuit, or the root's destruction, is the application's last turn to save.
using PdvAppMain = int (*)(QWidget* host, int argc, const char* const* argv);
PDV_APP_EXPORT int pdv_app_main(QWidget* host, int argc, const char* const* argv);
}
