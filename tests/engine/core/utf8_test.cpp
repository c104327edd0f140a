/*
 * Runs tables of byte sequences and code points through the UTF-8 and UTF-16 helpers and compares
 * decoding, repair, encoding and length counts with written-out results. The same malformed input
 * is decoded under both replacement rules, and the repaired text must equal the encoding of what
 * was decoded. The encoders are also checked by decoding their output again, which must consume it
 * to the end. The tables concentrate on the edges of ranges, where an off-by-one in a comparison
 * would show.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/Utf8.h"

using engine::Utf8Replacement;

namespace {

constexpr char32_t R = engine::kReplacementCharacter;

// The decoder moves pos forward itself. It has to advance even on a malformed byte, or this loop
// would not end.
std::u32string decodeAll(std::string_view utf8, Utf8Replacement rule) {
    std::u32string out;
    for (size_t pos = 0; pos < utf8.size();) out.push_back(engine::nextCodepoint(utf8, pos, rule));
    return out;
}

std::string encodeAll(std::u32string_view cps) {
    std::string out;
    for (char32_t c : cps) engine::appendUtf8(c, out);
    return out;
}

std::string hex(char32_t c) {
    char s[16];
    std::snprintf(s, sizeof s, "U+%04X", static_cast<unsigned>(c));
    return s;
}

// Writes bytes as hex pairs, so a failed comparison stays readable: C2 80 rather than raw bytes.
// Reading them as unsigned char keeps the index b >> 4 between 0 and 15 for bytes above 7F.
std::string shown(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string s;
    for (unsigned char b : bytes) s += std::string{digits[b >> 4], digits[b & 15], ' '};
    return s;
}

}  // namespace

TEST(Utf8, DecodesUnderBothReplacementRules) {
    struct Case {
        std::string what, bytes;
        // The rules differ on a sequence cut short: E2 82 gives two replacements per byte but one
        // for the whole valid beginning. In E0 80 AF the second byte cannot follow E0, so both
        // rules give three.
        std::u32string perByte, perMaximalPart;  // empty: the same as perByte
    };
    // The nul case passes its length explicitly, because a string built from a plain literal would
    // end at the nul and be empty.
    const std::vector<Case> cases = {
        {"ascii", "az", U"az", {}},
        {"nul", std::string("\0", 1), std::u32string(1, 0), {}},
        {"smallest two bytes", "\xC2\x80", U"\u0080", {}},
        {"largest two bytes", "\xDF\xBF", U"\u07FF", {}},
        {"smallest three bytes", "\xE0\xA0\x80", U"\u0800", {}},
        {"last before the surrogates", "\xED\x9F\xBF", U"\uD7FF", {}},
        {"first after the surrogates", "\xEE\x80\x80", U"\uE000", {}},
        {"largest three bytes", "\xEF\xBF\xBF", U"\uFFFF", {}},
        {"smallest four bytes", "\xF0\x90\x80\x80", U"\U00010000", {}},
        {"largest code point", "\xF4\x8F\xBF\xBF", U"\U0010FFFF", {}},
        {"overlong two bytes", "\xC0\xAF", {R, R}, {}},
        {"overlong two bytes, C1", "\xC1\xBF", {R, R}, {}},
        {"overlong three bytes", "\xE0\x80\xAF", {R, R, R}, {}},
        {"overlong four bytes", "\xF0\x8F\xBF\xBF", {R, R, R, R}, {}},
        {"high surrogate", "\xED\xA0\x80", {R, R, R}, {}},
        {"low surrogate", "\xED\xBF\xBF", {R, R, R}, {}},
        {"above U+10FFFF", "\xF4\x90\x80\x80", {R, R, R, R}, {}},
        {"lead F5", "\xF5\x80\x80\x80", {R, R, R, R}, {}},
        {"byte FF", "a\xFF", {U'a', R}, {}},
        {"two-byte lead at the end", "a\xC3", {U'a', R}, {}},
        {"three bytes short of one at the end", "\xE2\x82", {R, R}, {R}},
        {"four bytes short of one at the end", "\xF0\x9F\x98", {R, R, R}, {R}},
        {"truncated before a letter", "\xE2\x82z", {R, R, U'z'}, {R, U'z'}},
        {"truncated before a new lead", "\xF0\x9F\xC3\xA9", {R, R, U'\u00E9'}, {R, U'\u00E9'}},
        {"stray continuation byte", "a\x80z", {U'a', R, U'z'}, {}},
        {"run of stray continuation bytes", "\x80\xBF\x80", {R, R, R}, {}},
    };
    for (const Case& c : cases) {
        const std::u32string& perPart = c.perMaximalPart.empty() ? c.perByte : c.perMaximalPart;
        EXPECT_EQ(decodeAll(c.bytes, Utf8Replacement::PerByte), c.perByte) << c.what;
        EXPECT_EQ(decodeAll(c.bytes, Utf8Replacement::PerMaximalPart), perPart) << c.what;
        // With no rule given, the repair must act as PerByte.
        EXPECT_EQ(engine::repairUtf8(c.bytes), encodeAll(c.perByte)) << c.what;
        EXPECT_EQ(engine::repairUtf8(c.bytes, Utf8Replacement::PerMaximalPart), encodeAll(perPart)) << c.what;
        // This works because no input in the table encodes the replacement character itself, so
        // finding one in the result means malformed bytes.
        bool wellFormed = c.perByte.find(R) == std::u32string::npos;
        EXPECT_EQ(engine::validUtf8Prefix(c.bytes) == c.bytes.size(), wellFormed) << c.what;
    }
}

TEST(Utf8, ValidPrefixStopsAtTheFirstBadByte) {
    EXPECT_EQ(engine::validUtf8Prefix(""), 0u);
    EXPECT_EQ(engine::validUtf8Prefix("h\xC3\xA9llo"), 6u);
    // The prefix is a count of bytes, not characters: h takes one and the next letter two, so it
    // ends at 3, before the stray byte.
    EXPECT_EQ(engine::validUtf8Prefix("h\xC3\xA9\x80llo"), 3u);
    // A cut-off character at the end does not belong to the valid prefix, even though more bytes
    // could complete it.
    EXPECT_EQ(engine::validUtf8Prefix("ab\xE2\x82"), 2u);
}

// The values lie on both sides of each change in encoded length, from one byte at 7F to four at
// 10000.
TEST(Utf8, EncodesEveryLengthAtItsEdges) {
    const struct {
        char32_t c;
        const char* bytes;
    } cases[] = {
        {0x7F, "\x7F"},
        {0x80, "\xC2\x80"},
        {0x7FF, "\xDF\xBF"},
        {0x800, "\xE0\xA0\x80"},
        {0xFFFF, "\xEF\xBF\xBF"},
        {0x10000, "\xF0\x90\x80\x80"},
        {0x10FFFF, "\xF4\x8F\xBF\xBF"},
    };
    for (const auto& c : cases) {
        std::string out;
        engine::appendUtf8(c.c, out);
        EXPECT_EQ(shown(out), shown(c.bytes)) << hex(c.c);
        size_t pos = 0;
        EXPECT_EQ(engine::nextCodepoint(out, pos), c.c);
        // Reaching the end shows that the decoder took the same number of bytes as the encoder
        // wrote.
        EXPECT_EQ(pos, out.size());
    }
}

TEST(Utf8, HoldsBackOnlyACharacterThatCanStillBeCompleted) {
    const struct {
        const char* bytes;
        // The number of bytes at the end to keep until more arrive. F0 9F 98 lacks one
        // continuation byte, so 3 are held; once 80 follows, the character is whole and nothing is
        // held.
        size_t held;
    } cases[] = {
        {"", 0},
        {"abc", 0},
        {"t\xC3", 1},
        {"\xE5\xB1", 2},
        {"\xE5\xB1\x8F", 0},
        {"x\xF0\x9F\x98", 3},
        {"\xF0\x9F\x98\x80", 0},
        {"\x80", 0},          // a stray continuation byte
        {"\xC0", 0},          // never a lead
        {"\xF5\x80", 0},      // would be above U+10FFFF
        {"\xE0\x80", 0},      // can only be overlong
        {"\xED\xA0", 0},      // can only be a surrogate
        {"\xC3\xA9\x80", 0},  // a whole character, then a stray byte
    };
    for (const auto& c : cases) EXPECT_EQ(engine::incompleteUtf8Tail(c.bytes), c.held) << shown(c.bytes);
}

TEST(Utf8, CountsAndConvertsUtf16Units) {
    const struct {
        char32_t c;
        std::u16string units;
    } cases[] = {
        {U'a', u"a"},
        {0xFFFF, u"\uFFFF"},
        {0x10000, {0xD800, 0xDC00}},
        {0x1F600, {0xD83D, 0xDE00}},
        {0x10FFFF, {0xDBFF, 0xDFFF}},
    };
    for (const auto& c : cases) {
        std::u16string out;
        engine::appendUtf16(c.c, out);
        EXPECT_EQ(out, c.units);
        EXPECT_EQ(engine::utf16Length(c.c), c.units.size());
        size_t pos = 0;
        EXPECT_EQ(engine::nextCodepoint(std::u16string_view(out), pos), c.c);
        EXPECT_EQ(pos, out.size());
    }
    // A high unit before a letter, a low unit with no high one before it, and a high unit at the
    // end. Each becomes one replacement, and the letter after the first must not be swallowed with
    // it.
    const std::u16string lone = {0xD83D, u'a', 0xDE00, 0xD83D};
    std::u32string decoded;
    for (size_t pos = 0; pos < lone.size();)
        decoded.push_back(engine::nextCodepoint(std::u16string_view(lone), pos));
    EXPECT_EQ(decoded, (std::u32string{R, U'a', R, R}));
}

TEST(Utf8, WideTableAtItsRangeEdges) {
    const struct {
        char32_t first, last;
    } ranges[] = {
        {0x1100, 0x115F},   {0x2E80, 0x303E},   {0x3040, 0xA4CF},   {0xAC00, 0xD7A3},
        {0xF900, 0xFAFF},   {0xFE30, 0xFE4F},   {0xFF00, 0xFF60},   {0xFFE0, 0xFFE6},
        {0x1F300, 0x1F64F}, {0x1F900, 0x1F9FF}, {0x20000, 0x3FFFD},
    };
    for (const auto& r : ranges) {
        // The neighbours of each range must be narrow, so ranges may not touch. 303F tests two at
        // once: it is the gap between 303E and 3040.
        EXPECT_FALSE(engine::isWide(r.first - 1)) << hex(r.first - 1);
        EXPECT_TRUE(engine::isWide(r.first)) << hex(r.first);
        EXPECT_TRUE(engine::isWide(r.last)) << hex(r.last);
        EXPECT_FALSE(engine::isWide(r.last + 1)) << hex(r.last + 1);
    }
    EXPECT_FALSE(engine::isWide(0));
    EXPECT_FALSE(engine::isWide(U'a'));
    // Lies in the gap between FF60 and FFE0, so the block cannot be treated as one wide range.
    EXPECT_FALSE(engine::isWide(0xFF71));  // halfwidth katakana
    EXPECT_TRUE(engine::isWide(0x4E2D));   // a CJK ideograph
    EXPECT_FALSE(engine::isWide(0x10FFFF));
}
