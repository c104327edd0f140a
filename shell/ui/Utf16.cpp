/*
 * Converts whole strings between UTF-8 and UTF-16, one code point at a time, and appends the
 * result after whatever the output already holds.
 */
#include "shell/ui/Utf16.h"

#include "engine/core/Utf8.h"

namespace GameLib::ui {

void appendUtf16(std::string_view s, std::u16string& out) {
    out.reserve(out.size() + s.size());
    for (size_t pos = 0; pos < s.size();) engine::appendUtf16(engine::nextCodepoint(s, pos), out);
}

void appendUtf8(std::u16string_view s, std::string& out) {
    out.reserve(out.size() + s.size());
    for (size_t pos = 0; pos < s.size();) engine::appendUtf8(engine::nextCodepoint(s, pos), out);
}

}  // namespace GameLib::ui
