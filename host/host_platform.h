#pragma once

#include <functional>
#include <string>
#include <vector>

// What the host asks of the operating system before and after the main window. Windows has its
// own implementation (console, COM apartment, wide command line); elsewhere these are light.
namespace host {

// Console and COM apartment for the main thread; call before anything else.
void prepareProcess();

// Ends the main thread's COM apartment; call after the event loop has run.
void releaseProcess();

// Runs quit on the event loop's thread when the system asks the program to end: SIGTERM, SIGINT or
// SIGHUP (a shutdown, a closed terminal). A second such signal ends the process at once, also while
// the application still saves. On Windows
// the session's end reaches the main window instead (host_window_win.cpp); call once the event
// loop's application exists.
void quitOnTermination(std::function<void()> quit);

// The arguments after the program name, as UTF-8, in order. Windows reads the process's wide
// command line and ignores argc/argv; elsewhere argv already holds the bytes as given.
std::vector<std::string> applicationArguments(int argc, char** argv);

}  // namespace host
