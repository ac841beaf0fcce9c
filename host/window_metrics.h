#pragma once

#include <cstdint>
#include <optional>

namespace host {

inline constexpr unsigned kBaseDpi = 96;

struct ScaledRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const ScaledRect&) const = default;
};

// Logical origin and size scaled by dpi / 96, each truncated toward zero.
ScaledRect scaleForDpi(int x, int y, int width, int height, unsigned dpi);

// Whether the title bar should be dark for the "AppsUseLightTheme" value; nothing when the value
// could not be read, so the system's default stays.
std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme);

}  // namespace host
