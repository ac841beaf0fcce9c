/*
 * Wraps a native top-level window and routes its messages to a C++ object. CreateWindowAt hands
 * the object to CreateWindowExW, WindowProcedure stores it in the window's user data at
 * WM_NCCREATE, and later messages go to the virtual HandleMessage. Destruction may start in
 * Dispose or with WM_DESTROY, and each leads into the other, so the clean-up has to bear being
 * entered twice. A count shared by all objects decides when the window class is unregistered.
 */
#include "win32_window_win.h"

#include "window_metrics.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

#include <optional>

namespace host {

namespace {

constexpr wchar_t kWindowClassName[] = L"QUAMIRA_PDV_WINDOW";
constexpr int kIconResource = 101;
// Not yet named by every SDK's headers.
constexpr DWORD kUseImmersiveDarkMode = 20;

// Counts Win32Window objects, not native windows: an object counts from its constructor on, even
// if it never creates a window.
int activeWindowCount = 0;

class WindowClassRegistrar {
  public:
    static WindowClassRegistrar& instance() {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    const wchar_t* windowClass() {
        // The flag is cleared by unregisterWindowClass, so a window created after the class was
        // dropped registers it again.
        if (!registered_) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = Win32Window::WindowProcedure;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = GetModuleHandleW(nullptr);
            windowClass.hIcon = LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResource));
            windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
            // Without a brush the default procedure does not erase the client area, which the
            // child window is there to cover.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kWindowClassName;
            // A failed registration shows as a failed CreateWindowExW.
            RegisterClassW(&windowClass);
            registered_ = true;
        }
        return kWindowClassName;
    }

    void unregisterWindowClass() {
        UnregisterClassW(kWindowClassName, nullptr);
        registered_ = false;
    }

  private:
    bool registered_ = false;
};

// Scales the non-client area on systems that predate per-monitor v2 awareness.
void enableNonClientDpiScaling(HWND window) {
    // The function is looked up at run time because older systems lack it, and a direct import
    // would keep the program from starting there. FreeLibrary gives back the reference taken here.
    HMODULE user32 = LoadLibraryA("User32.dll");
    if (!user32) return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable) enable(window);
    FreeLibrary(user32);
}

unsigned dpiOfMonitorNear(POINT point) {
    HMONITOR monitor = MonitorFromPoint(point, MONITOR_DEFAULTTONEAREST);
    UINT dpiX = kBaseDpi;
    UINT dpiY = kBaseDpi;
    // A failed query answers 96, which makes the scale 1 and leaves the logical geometry
    // unchanged.
    if (FAILED(GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY))) return kBaseDpi;
    return dpiX;
}

std::optional<std::uint32_t> readAppsUseLightTheme() {
    DWORD value = 0;
    DWORD size = sizeof(value);
    const LSTATUS status =
        RegGetValueW(HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
                     L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &value, &size);
    if (status != ERROR_SUCCESS) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

}  // namespace

void ApplySystemTheme(HWND window) {
    const std::optional<bool> dark = darkTitleBarFor(readAppsUseLightTheme());
    if (!dark) return;
    BOOL flag = *dark ? TRUE : FALSE;
    DwmSetWindowAttribute(window, kUseImmersiveDarkMode, &flag, sizeof(flag));
}

Win32Window::Win32Window() {
    ++activeWindowCount;
}

// The count drops first, so that Dispose sees zero for the last object and unregisters the class.
// Virtual calls made from here no longer reach a subclass, so a subclass that holds resources must
// release them in its own destructor.
Win32Window::~Win32Window() {
    --activeWindowCount;
    Dispose();
}

int Win32Window::ActiveWindowCount() {
    return activeWindowCount;
}

bool Win32Window::CreateWindowAt(const std::wstring& title, const Point& origin, const Size& size) {
    // A second call replaces the earlier window instead of leaking it.
    Dispose();
    const wchar_t* windowClass = WindowClassRegistrar::instance().windowClass();
    const unsigned dpi = dpiOfMonitorNear(POINT{origin.x, origin.y});
    // At 144 DPI, origin 10,10 and size 1280 by 720 become 15,15 and 1920 by 1080.
    const ScaledRect rect = scaleForDpi(origin.x, origin.y, size.width, size.height, dpi);
    // The last argument comes back as lpCreateParams in WM_NCCREATE, so window_ is set before this
    // call returns and messages sent during creation already reach HandleMessage. The style lacks
    // WS_VISIBLE, which keeps the window hidden.
    HWND window = CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW, rect.x, rect.y,
                                  rect.width, rect.height, nullptr, nullptr, GetModuleHandleW(nullptr), this);
    if (!window) return false;
    ApplySystemTheme(window);
    return OnWindowCreated();
}

void Win32Window::ShowNormal() {
    if (window_) ShowWindow(window_, SW_SHOWNORMAL);
}

// DestroyWindow sends WM_DESTROY before it returns, so HandleMessage clears window_ and enters
// Dispose again from inside this call. OnWindowDestroyed therefore runs more than once for one
// window, and also before the first window exists; overrides must tolerate both.
void Win32Window::Dispose() {
    OnWindowDestroyed();
    if (window_) {
        DestroyWindow(window_);
        window_ = nullptr;
    }
    if (activeWindowCount == 0) WindowClassRegistrar::instance().unregisterWindowClass();
}

// Needs an existing window. The child is sized here because WM_SIZE only covers later changes of
// size.
void Win32Window::AttachContent(HWND content) {
    child_ = content;
    SetParent(content, window_);
    const RECT frame = GetClientArea();
    MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top, TRUE);
    SetFocus(content);
}

void Win32Window::SetExitOnClose(bool exitOnClose) {
    quitOnClose_ = exitOnClose;
}

RECT Win32Window::GetClientArea() const {
    RECT frame{};
    if (window_) GetClientRect(window_, &frame);
    return frame;
}

Win32Window* Win32Window::FromHandle(HWND window) {
    return reinterpret_cast<Win32Window*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK Win32Window::WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    // Messages that arrive before WM_NCCREATE, such as WM_GETMINMAXINFO, find no stored object and
    // get the default handling. WM_NCCREATE itself also goes on to DefWindowProcW, whose answer
    // lets the creation continue.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* that = static_cast<Win32Window*>(create->lpCreateParams);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(that));
        enableNonClientDpiScaling(window);
        that->window_ = window;
    } else if (Win32Window* that = FromHandle(window)) {
        return that->HandleMessage(window, message, wparam, lparam);
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

LRESULT Win32Window::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_DESTROY:
            // Cleared before Dispose, which would otherwise call DestroyWindow on a window already
            // being destroyed.
            window_ = nullptr;
            Dispose();
            // Any destruction gets here, not only a close by the user, so the flag decides whether
            // the message loop ends with the window.
            if (quitOnClose_) PostQuitMessage(0);
            return 0;
        case WM_DPICHANGED: {
            const auto* suggested = reinterpret_cast<const RECT*>(lparam);
            // The system suggests a rectangle suited to the new DPI. Applying it changes the
            // window's size, and the resulting WM_SIZE refits the child.
            SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                         suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
            return 0;
        }
        case WM_SIZE:
            if (child_) {
                RECT frame{};
                GetClientRect(window, &frame);
                MoveWindow(child_, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                           TRUE);
            }
            return 0;
        case WM_ACTIVATE:
            if (child_) SetFocus(child_);
            return 0;
        case WM_DWMCOLORIZATIONCOLORCHANGED:
            ApplySystemTheme(window);
            return 0;
        default:
            // The procedure's own handle: ours is already cleared after WM_DESTROY, and the
            // window's last messages (WM_NCDESTROY) still need the default teardown.
            return DefWindowProcW(window, message, wparam, lparam);
    }
}

bool Win32Window::OnWindowCreated() {
    return true;
}

void Win32Window::OnWindowDestroyed() {}

}  // namespace host
