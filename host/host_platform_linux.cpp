/*
 * Turns an ending signal into an ordinary callback on the event loop: the handler writes a byte to
 * a pipe, and a socket notifier reads it and runs the callback. Both share the pipe's descriptors,
 * so the handlers are installed only once pipe and notifier exist.
 */
#include "host_platform.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace host {

namespace {

constexpr int endingSignals[] = {SIGTERM, SIGINT, SIGHUP};
int wakeUp[2] = {-1, -1};  // written by the handler, read by the event loop

// Only async-signal-safe calls: one byte into the pipe, then the default action for a second one.
void onEndingSignal(int number) {
    // The interrupted code may be about to read errno, which write can change.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(wakeUp[1], &byte, 1);
    struct sigaction fallback {};
    fallback.sa_handler = SIG_DFL;
    sigemptyset(&fallback.sa_mask);
    ::sigaction(number, &fallback, nullptr);
    errno = saved;
}

}  // namespace

void prepareProcess() {}

void releaseProcess() {}

void quitOnTermination(std::function<void()> quit) {
    // An open pipe marks an earlier call, whose callback stays in force.
    if (wakeUp[0] >= 0 || !QCoreApplication::instance()) return;
    if (::pipe2(wakeUp, O_CLOEXEC | O_NONBLOCK) != 0) return;
    auto* notifier = new QSocketNotifier(wakeUp[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [notifier, quit = std::move(quit)] {
        char bytes[16];
        // The pipe is non-blocking, so the read that finds it empty fails and ends the loop.
        while (::read(wakeUp[0], bytes, sizeof bytes) > 0) {
        }
        notifier->setEnabled(false);
        quit();
    });
    struct sigaction action {};
    action.sa_handler = onEndingSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (const int number : endingSignals) ::sigaction(number, &action, nullptr);
}

std::vector<std::string> applicationArguments(int argc, char** argv) {
    std::vector<std::string> arguments;
    // With argc at 0 or 1, or a null argv, the result is empty.
    for (int i = 1; i < argc && argv && argv[i]; ++i) arguments.emplace_back(argv[i]);
    return arguments;
}

}  // namespace host
