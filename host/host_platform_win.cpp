#include "host_platform.h"

#include "host_text.h"

#include <windows.h>
#include <objbase.h>
#include <shellapi.h>

#include <cstdio>
#include <io.h>
#include <iostream>

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows wide text is UTF-16");

namespace host {

namespace {

void reopenOnConsole(FILE* stream, int descriptor) {
    FILE* reopened = nullptr;
    if (freopen_s(&reopened, "CONOUT$", "w", stream) != 0) {
        _dup2(_fileno(stdout), descriptor);
    }
}

}  // namespace

// A console of our own, for runs under a debugger started without one.
void AttachDebugConsole() {
    if (!AllocConsole()) return;
    reopenOnConsole(stdout, 1);
    reopenOnConsole(stderr, 2);
    std::ios::sync_with_stdio();
    std::cout.clear();
    std::cerr.clear();
    std::wcout.clear();
    std::wcerr.clear();
}

void prepareProcess() {
    if (!AttachConsole(ATTACH_PARENT_PROCESS) && IsDebuggerPresent()) AttachDebugConsole();
    CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
}

void releaseProcess() {
    CoUninitialize();
}

// The session's end reaches the main window (WM_QUERYENDSESSION, WM_ENDSESSION), which ends the
// application there.
void quitOnTermination(std::function<void()>) {}

std::vector<std::string> applicationArguments(int, char**) {
    int count = 0;
    LPWSTR* elements = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!elements) return {};
    auto arguments = argumentsAfterProgramName(count, reinterpret_cast<const char16_t* const*>(elements));
    LocalFree(elements);
    return arguments;
}

}  // namespace host
