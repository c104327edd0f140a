#pragma once

#include <string>
#include <string_view>

namespace GameLib::ui {

// UTF-8 to UTF-16 and back. Malformed input becomes U+FFFD: each bad byte of UTF-8 (a stray or
// missing continuation byte, an overlong form, an encoded surrogate) and each lone surrogate of
// UTF-16, as the text generator counts them, so the result is always valid and positions
// counted in it agree with the generator's.
void appendUtf16(std::string_view utf8, std::u16string& out);
void appendUtf8(std::u16string_view utf16, std::string& out);

inline std::u16string toUtf16(std::string_view utf8) {
    std::u16string out;
    appendUtf16(utf8, out);
    return out;
}
inline std::string toUtf8(std::u16string_view utf16) {
    std::string out;
    appendUtf8(utf16, out);
    return out;
}

}  // namespace GameLib::ui
