/*
 * Turns a process's zero-terminated UTF-16 arguments into UTF-8 strings. The list is walked from
 * its second element; each element is measured, cut, then decoded into code points that are
 * appended as one to four bytes. A bad surrogate empties that argument instead of dropping it, so
 * the later arguments keep their positions.
 */
#include "host_text.h"

namespace host {

namespace {

bool isLeadSurrogate(char32_t unit) {
    return unit >= 0xD800 && unit <= 0xDBFF;
}
bool isTrailSurrogate(char32_t unit) {
    return unit >= 0xDC00 && unit <= 0xDFFF;
}

void appendUtf8(std::string& out, char32_t point) {
    if (point < 0x80) {
        out += static_cast<char>(point);
    } else if (point < 0x800) {
        out += static_cast<char>(0xC0 | (point >> 6));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else if (point < 0x10000) {
        out += static_cast<char>(0xE0 | (point >> 12));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (point >> 18));
        out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (point & 0x3F));
    }
}

}  // namespace

std::string utf16ToUtf8(const char16_t* text) {
    if (!text) return {};
    std::size_t length = 0;
    while (length < kMaxArgumentUnits && text[length] != 0) ++length;
    // The cut comes before validation, so a pair split by it makes the whole text invalid.
    std::string out;
    // Three bytes per unit is the upper bound: a single unit needs at most three, and a surrogate
    // pair needs four for its two units.
    out.reserve(length * 3);
    for (std::size_t i = 0; i < length; ++i) {
        char32_t unit = text[i];
        if (isLeadSurrogate(unit)) {
            if (i + 1 >= length || !isTrailSurrogate(text[i + 1])) return {};
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. The ++i consumes the trail
            // unit; otherwise the next turn would meet it alone and reject the text.
            unit = 0x10000 + ((unit - 0xD800) << 10) + (text[++i] - 0xDC00);
        } else if (isTrailSurrogate(unit)) {
            return {};
        }
        appendUtf8(out, unit);
    }
    return out;
}

std::vector<std::string> argumentsAfterProgramName(int count, const char16_t* const* elements) {
    std::vector<std::string> arguments;
    if (!elements) return arguments;
    for (int i = 1; i < count; ++i) arguments.push_back(utf16ToUtf8(elements[i]));
    return arguments;
}

}  // namespace host
