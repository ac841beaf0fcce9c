#pragma once

#include <windows.h>

#include <string>

namespace host {

// A top-level window scaled for its monitor's DPI, following the system's app theme in its title
// bar, with one child window filling its client area. Subclasses hook creation, destruction and
// messages; failures are answered as false.
class Win32Window {
  public:
    struct Point {
        int x = 0;
        int y = 0;
    };
    struct Size {
        int width = 0;
        int height = 0;
    };

    Win32Window();
    virtual ~Win32Window();
    Win32Window(const Win32Window&) = delete;
    Win32Window& operator=(const Win32Window&) = delete;

    // Creates the window hidden; origin and size in logical pixels.
    bool CreateWindowAt(const std::wstring& title, const Point& origin, const Size& size);
    void ShowNormal();
    void Dispose();
    void AttachContent(HWND content);
    void SetExitOnClose(bool exitOnClose);
    HWND GetHandle() const { return window_; }
    RECT GetClientArea() const;

    static LRESULT CALLBACK WindowProcedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    static int ActiveWindowCount();

  protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
    virtual bool OnWindowCreated();
    virtual void OnWindowDestroyed();

  private:
    static Win32Window* FromHandle(HWND window);

    bool quitOnClose_ = false;
    HWND window_ = nullptr;
    HWND child_ = nullptr;
};

// Dark title bar when the user's "AppsUseLightTheme" is 0; left alone when it cannot be read.
void ApplySystemTheme(HWND window);

}  // namespace host
