#pragma once

#include <string>
#include <string_view>

namespace GameLib::ui {

// UTF-8 to UTF-16 and back. Malformed input (bad bytes, overlong forms, surrogates encoded in
// UTF-8, lone surrogates in UTF-16) becomes U+FFFD, one per bad sequence, so the result is
// always valid and positions counted in it stay stable.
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
