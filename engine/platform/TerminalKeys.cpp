/*
 * Translates between raw terminal bytes and what the console works with: whole keys, code points,
 * column widths and text fit to show. Input is cut by completeKeys before it is decoded, so that a
 * sequence split between two reads is not taken for separate keys. decodeUtf8 and wholeCharacters
 * both take a character's length from its lead byte through utf8Length, and displayWidth adds up
 * widths over decoded characters. No state is kept between calls.
 */
#include "engine/platform/TerminalKeys.h"

#include <array>
#include <cstdint>

namespace engine::terminal {

std::string colorSequence(ConsoleColor color) {
    // Console numbers keep blue in bit 0 and red in bit 2; ANSI numbers the other way round.
    const int c = static_cast<int>(color) & 15;
    // Bits 0 and 2 change places and bit 3 picks the bright range: 1 gives 34, and 12 (8 + 4)
    // gives 91.
    const int ansi = ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
    return "\x1b[" + std::to_string((c & 8 ? 90 : 30) + ansi) + "m";
}

namespace {

// Bytes of the UTF-8 character that `lead` starts; 1 for anything else.
std::size_t utf8Length(unsigned char lead) {
    return lead >= 0xF0 && lead < 0xF8 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
}

// Leaves out a character whose last bytes have not come yet.
std::size_t wholeCharacters(std::string_view bytes) {
    // For "a" E2 82, the second step back meets E2, which needs three bytes but has two, so only
    // the 1 byte before it counts.
    for (std::size_t back = 1; back <= 3 && back <= bytes.size(); ++back) {
        const unsigned char b = static_cast<unsigned char>(bytes[bytes.size() - back]);
        if ((b & 0xC0) == 0x80) continue;  // a continuation byte: look further back
        return utf8Length(b) > back ? bytes.size() - back : bytes.size();
    }
    // No lead byte among the last three: a complete four-byte character, or stray bytes that would
    // otherwise be held back forever.
    return bytes.size();
}

}  // namespace

std::size_t completeKeys(std::string_view bytes) {
    // Only the last ESC can begin an unfinished sequence; whatever precedes it counts as whole.
    const std::size_t esc = bytes.rfind('\x1b');
    if (esc == std::string_view::npos) return wholeCharacters(bytes);
    std::string_view seq = bytes.substr(esc);
    if (seq.size() == 1) return esc;
    if (seq[1] == 'O') return seq.size() >= 3 ? esc + 3 + wholeCharacters(seq.substr(3)) : esc;
    // ESC before another character, as Alt sends it; that character may itself still be short of
    // bytes.
    if (seq[1] != '[') return esc + 1 + wholeCharacters(seq.substr(1));
    for (std::size_t i = 2; i < seq.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(seq[i]);
        // A byte from 0x40 to 0x7E ends the sequence: ESC [ 1 ; 5 is held back, and with C added
        // all six bytes count.
        if (b >= 0x40 && b <= 0x7E) return esc + i + 1 + wholeCharacters(seq.substr(i + 1));
        if (b < 0x20 || b > 0x3F) return esc + i + wholeCharacters(seq.substr(i));  // not a sequence after all
    }
    return esc;
}

std::string printable(std::string_view text) {
    std::string shown;
    shown.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if ((c < 0x20 && c != '\n' && c != '\t') || c == 0x7F) {
            shown.push_back('^');
            // Flipping bit 6 gives the caret letter: 0x1B becomes "[", 0x7F becomes "?".
            shown.push_back(static_cast<char>(c ^ 0x40));
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    return shown;
}

bool showsTitle(std::string_view term) {
    static constexpr std::array<std::string_view, 14> kinds = {
        "xterm", "rxvt", "screen", "tmux", "alacritty", "foot", "kitty",
        "konsole", "gnome", "vte", "wezterm", "putty", "mintty", "iterm"};
    // Not a plain prefix like the kinds below, which would match any name beginning with these two
    // letters.
    if (term == "st" || term.starts_with("st-")) return true;
    for (std::string_view kind : kinds) {
        if (term.starts_with(kind)) return true;
    }
    return false;
}

namespace {

bool isWide(char32_t c) {
    return (c >= 0x1100 && c <= 0x115F) || (c >= 0x2E80 && c <= 0xA4CF && c != 0x303F) ||
           (c >= 0xAC00 && c <= 0xD7A3) || (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFE30 && c <= 0xFE4F) ||
           (c >= 0xFF00 && c <= 0xFF60) || (c >= 0xFFE0 && c <= 0xFFE6) || (c >= 0x1F300 && c <= 0x1F64F) ||
           (c >= 0x1F900 && c <= 0x1F9FF) || (c >= 0x20000 && c <= 0x3FFFD);
}

bool isZeroWidth(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

}  // namespace

char32_t decodeUtf8(std::string_view bytes, std::size_t& length) {
    const unsigned char lead = static_cast<unsigned char>(bytes[0]);
    length = utf8Length(lead);
    // A character cut short is read as one byte, so nothing past the end is touched. `bytes` must
    // not be empty.
    if (length > bytes.size()) length = 1;
    if (length == 1) return lead;
    // The shift masks off the length bits of the lead byte: E2 82 AC starts with 2, then becomes
    // 0x82, then 0x20AC.
    char32_t c = lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) c = (c << 6) | (static_cast<unsigned char>(bytes[k]) & 0x3F);
    return c;
}

int displayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        std::size_t length = 1;
        const char32_t c = decodeUtf8(utf8.substr(i), length);
        i += length;
        width += isZeroWidth(c) ? 0 : isWide(c) ? 2 : 1;
    }
    return width;
}

}  // namespace engine::terminal
