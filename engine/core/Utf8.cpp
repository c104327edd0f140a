#include "engine/core/Utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <iterator>

namespace engine {

namespace {

// A lead byte's sequence length and the range of its second byte, which rules out overlong
// forms, surrogates and values above U+10FFFF; later bytes are 80..BF.
struct Lead {
    size_t length;  // 0: the byte never starts a sequence
    uint8_t low, high;
};

constexpr Lead leadOf(uint8_t b) {
    if (b < 0x80) return {1, 0, 0};
    if (b >= 0xC2 && b <= 0xDF) return {2, 0x80, 0xBF};
    if (b == 0xE0) return {3, 0xA0, 0xBF};
    if (b == 0xED) return {3, 0x80, 0x9F};
    if (b >= 0xE1 && b <= 0xEF) return {3, 0x80, 0xBF};
    if (b == 0xF0) return {4, 0x90, 0xBF};
    if (b >= 0xF1 && b <= 0xF3) return {4, 0x80, 0xBF};
    if (b == 0xF4) return {4, 0x80, 0x8F};
    return {0, 0, 0};
}

uint8_t byteAt(std::string_view s, size_t i) {
    return static_cast<uint8_t>(s[i]);
}

// Bytes from `pos` that fit the sequence `lead` starts, the lead included: its length when the
// sequence is whole, 1 for a byte that starts none.
size_t fittingBytes(std::string_view s, size_t pos, const Lead& lead) {
    size_t n = 1;
    for (; n < lead.length && pos + n < s.size(); ++n) {
        uint8_t b = byteAt(s, pos + n);
        if (b < (n == 1 ? lead.low : 0x80) || b > (n == 1 ? lead.high : 0xBF)) break;
    }
    return n;
}

bool isWhole(std::string_view s, size_t pos, const Lead& lead) {
    return lead.length != 0 && fittingBytes(s, pos, lead) == lead.length;
}

struct Range {
    char32_t first, last;
};

// Sorted and disjoint.
constexpr std::array<Range, 11> wideRanges = {{
    {0x1100, 0x115F},    // Hangul leading consonants
    {0x2E80, 0x303E},    // CJK radicals, Kangxi radicals, CJK symbols and punctuation
    {0x3040, 0xA4CF},    // kana, bopomofo, CJK ideographs, Yi
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE30, 0xFE4F},    // CJK compatibility forms
    {0xFF00, 0xFF60},    // fullwidth forms
    {0xFFE0, 0xFFE6},    // fullwidth signs
    {0x1F300, 0x1F64F},  // pictographs and emoticons
    {0x1F900, 0x1F9FF},  // supplemental pictographs
    {0x20000, 0x3FFFD},  // CJK ideographs beyond the Basic Multilingual Plane
}};

}  // namespace

char32_t nextCodepoint(std::string_view s, size_t& pos, Utf8Replacement rule) {
    const uint8_t first = byteAt(s, pos);
    if (first < 0x80) {
        ++pos;
        return first;
    }
    const Lead lead = leadOf(first);
    const size_t fitting = fittingBytes(s, pos, lead);
    if (lead.length == 0 || fitting < lead.length) {
        pos += rule == Utf8Replacement::PerMaximalPart ? fitting : 1;
        return kReplacementCharacter;
    }
    char32_t cp = first & (0x7F >> lead.length);
    for (size_t i = 1; i < lead.length; ++i) cp = (cp << 6) | (byteAt(s, pos + i) & 0x3F);
    pos += lead.length;
    return cp;
}

size_t validUtf8Prefix(std::string_view s) {
    size_t pos = 0;
    while (pos < s.size()) {
        if (byteAt(s, pos) < 0x80) {
            ++pos;
            continue;
        }
        const Lead lead = leadOf(byteAt(s, pos));
        if (!isWhole(s, pos, lead)) break;
        pos += lead.length;
    }
    return pos;
}

std::string repairUtf8(std::string_view s, Utf8Replacement rule) {
    std::string out;
    size_t pos = 0;
    while (pos < s.size()) {
        const size_t valid = validUtf8Prefix(s.substr(pos));
        out.append(s.substr(pos, valid));
        pos += valid;
        if (pos == s.size()) break;
        nextCodepoint(s, pos, rule);
        appendUtf8(kReplacementCharacter, out);
    }
    return out;
}

size_t incompleteUtf8Tail(std::string_view s) {
    for (size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const size_t pos = s.size() - back;
        const uint8_t b = byteAt(s, pos);
        if (b >= 0x80 && b <= 0xBF) continue;  // a continuation byte: its lead is further back
        const Lead lead = leadOf(b);
        return lead.length > back && fittingBytes(s, pos, lead) == back ? back : 0;
    }
    return 0;
}

void appendUtf8(char32_t c, std::string& out) {
    if (c < 0x80) {
        out.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
        // U+00E9 gives C3 A9.
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
}

void appendUtf16(char32_t c, std::u16string& out) {
    if (utf16Length(c) == 1) {
        out.push_back(static_cast<char16_t>(c));
        return;
    }
    c -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (c >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (c & 0x3FF)));
}

char32_t nextCodepoint(std::u16string_view s, size_t& pos) {
    const char32_t c = s[pos++];
    if (c < 0xD800 || c > 0xDFFF) return c;
    if (c <= 0xDBFF && pos < s.size() && s[pos] >= 0xDC00 && s[pos] <= 0xDFFF) {
        return 0x10000 + ((c - 0xD800) << 10) + (s[pos++] - 0xDC00);
    }
    return kReplacementCharacter;
}

bool isWide(char32_t c) {
    if (c < wideRanges.front().first) return false;
    auto after = std::upper_bound(wideRanges.begin(), wideRanges.end(), c,
                                  [](char32_t v, const Range& r) { return v < r.first; });
    return c <= std::prev(after)->last;
}

}  // namespace engine
