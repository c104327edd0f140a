#pragma once

#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Decodes the UTF-8 sequence at `pos` and moves `pos` past it. Malformed input (a stray or
// missing continuation byte, an overlong form, an encoded surrogate, a value above U+10FFFF)
// yields U+FFFD and skips one byte, so every bad byte is one character wherever text is counted.
char32_t nextCodepoint(std::string_view utf8, size_t& pos);

// Appends `c` (a valid code point) as UTF-8.
void appendUtf8(char32_t c, std::string& out);

}  // namespace engine
