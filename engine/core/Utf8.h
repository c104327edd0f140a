#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace engine {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// How much of malformed UTF-8 (a stray or missing continuation byte, an overlong form, an encoded
// surrogate, a value above U+10FFFF) one U+FFFD stands for.
enum class Utf8Replacement {
    // Every bad byte is one character, so counts and positions in repaired text agree wherever
    // text is counted (fonts, the UI, rich text, the terminal).
    PerByte,
    // A lead byte with the continuation bytes that still fit its sequence is one character, any
    // other bad byte one each: the wire codec's peers repair text this way.
    PerMaximalPart,
};

// Decodes the character at `pos` and moves `pos` past it; malformed input yields U+FFFD and moves
// past the bytes `rule` gives it.
char32_t nextCodepoint(std::string_view utf8, size_t& pos, Utf8Replacement rule = Utf8Replacement::PerByte);

// Length of the well-formed text at the start of `utf8`.
size_t validUtf8Prefix(std::string_view utf8);

// `utf8` with its malformed parts replaced by U+FFFD as `rule` says; well-formed text unchanged.
std::string repairUtf8(std::string_view utf8, Utf8Replacement rule = Utf8Replacement::PerByte);

// Bytes at the end of `utf8` that begin a well-formed character whose last bytes are missing
// (0 to 3): text arriving in pieces keeps them for the next piece.
size_t incompleteUtf8Tail(std::string_view utf8);

// Appends `c` (a valid code point) as UTF-8.
void appendUtf8(char32_t c, std::string& out);

// UTF-16 code units of `c`: two outside the Basic Multilingual Plane.
inline size_t utf16Length(char32_t c) {
    return c >= 0x10000 ? 2 : 1;
}

// Appends `c` (a valid code point) as UTF-16.
void appendUtf16(char32_t c, std::u16string& out);

// Decodes the character at `pos` of UTF-16 text and moves `pos` past it; a lone surrogate yields
// U+FFFD.
char32_t nextCodepoint(std::u16string_view utf16, size_t& pos);

// Whether `c` takes two columns (East Asian wide and fullwidth characters, the common emoji). Text
// also breaks lines before and after such characters.
bool isWide(char32_t c);

}  // namespace engine
