/*
 * Computes the native window's geometry and theme choice without calling the system: at 120 DPI
 * the scale is 1.25, so a coordinate of 10 becomes 12.
 */
#include "window_metrics.h"

namespace host {

ScaledRect scaleForDpi(int x, int y, int width, int height, unsigned dpi) {
    const double scale = static_cast<double>(dpi) / kBaseDpi;
    auto scaled = [scale](int value) { return static_cast<int>(value * scale); };
    return {scaled(x), scaled(y), scaled(width), scaled(height)};
}

std::optional<bool> darkTitleBarFor(std::optional<std::uint32_t> appsUseLightTheme) {
    if (!appsUseLightTheme) return std::nullopt;
    return *appsUseLightTheme == 0;
}

}  // namespace host
