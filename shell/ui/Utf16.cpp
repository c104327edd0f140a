/*
 * Converts between UTF-8 and UTF-16 one code point at a time, appending to the caller's string
 * without clearing it.
 */
#include "shell/ui/Utf16.h"

#include <cstdint>

#include "engine/core/Utf8.h"

namespace GameLib::ui {

namespace {

void putUtf16(char32_t c, std::u16string& out) {
    if (c < 0x10000) {
        out.push_back(static_cast<char16_t>(c));
    } else {
        // U+1F600 leaves 0xF600, whose upper bits 0x3D and lower bits 0x200 give the pair D83D
        // DE00.
        c -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
    }
}

}  // namespace

void appendUtf16(std::string_view s, std::u16string& out) {
    out.reserve(out.size() + s.size());
    for (size_t pos = 0; pos < s.size();) putUtf16(engine::nextCodepoint(s, pos), out);
}

void appendUtf8(std::u16string_view s, std::string& out) {
    out.reserve(out.size() + s.size());
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        // A high surrogate counts as a pair only if a low one follows; the length check comes
        // first so that a high surrogate at the end is not read past.
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = engine::kReplacementCharacter;
        }
        engine::appendUtf8(c, out);
    }
}

}  // namespace GameLib::ui
