#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace host {

// Longest argument the host converts, in UTF-16 units; the rest is cut off.
inline constexpr std::size_t kMaxArgumentUnits = 32767;

// UTF-8 form of a zero-terminated UTF-16 text, cut to kMaxArgumentUnits units first. Null, empty or
// ill-formed text (an unpaired surrogate) gives an empty result.
std::string utf16ToUtf8(const char16_t* text);

// The elements after the program name (the first), each converted by utf16ToUtf8, in order.
std::vector<std::string> argumentsAfterProgramName(int count, const char16_t* const* elements);

}  // namespace host
