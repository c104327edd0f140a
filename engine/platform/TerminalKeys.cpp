/*
 * Handles the bytes that pass between the program and an ANSI terminal: input is cut after the
 * last whole key, and output gets its colours, visible control characters and column counts. The
 * functions share no state. completeKeys returns only a length, so the caller must keep the bytes
 * past it and pass them again with what arrives next.
 */
#include "engine/platform/TerminalKeys.h"

#include <array>
#include <cstdint>

#include "engine/core/Utf8.h"

namespace engine::terminal {

std::string colorSequence(ConsoleColor color) {
    // Console numbers keep blue in bit 0 and red in bit 2; ANSI numbers the other way round.
    const int c = static_cast<int>(color) & 15;
    // Swaps bits 0 and 2 and keeps bit 1: for 9 (bright blue) the low bits 1 become 4, and bit 3
    // picks base 90, giving 94.
    const int ansi = ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
    return "\x1b[" + std::to_string((c & 8 ? 90 : 30) + ansi) + "m";
}

namespace {

// Leaves out a character whose last bytes have not come yet.
std::size_t wholeCharacters(std::string_view bytes) {
    return bytes.size() - incompleteUtf8Tail(bytes);
}

}  // namespace

std::size_t completeKeys(std::string_view bytes) {
    // Only the last ESC matters, as a new ESC ends whatever came before it. For "a", ESC, "[1;5"
    // the result is 1; once "C" follows it is 7.
    const std::size_t esc = bytes.rfind('\x1b');
    if (esc == std::string_view::npos) return wholeCharacters(bytes);
    std::string_view seq = bytes.substr(esc);
    if (seq.size() == 1) return esc;
    if (seq[1] == 'O') return seq.size() >= 3 ? esc + 3 + wholeCharacters(seq.substr(3)) : esc;
    if (seq[1] != '[') return esc + 1 + wholeCharacters(seq.substr(1));
    for (std::size_t i = 2; i < seq.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(seq[i]);
        if (b >= 0x40 && b <= 0x7E) return esc + i + 1 + wholeCharacters(seq.substr(i + 1));
        // Final bytes have returned above, so this catches control bytes, DEL and non-ASCII bytes,
        // and counts on from there as text.
        if (b < 0x20 || b > 0x3F)
            return esc + i + wholeCharacters(seq.substr(i));  // not a sequence after all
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
            // Flipping bit 6 gives the caret character: 0x1B becomes '[' and 0x7F becomes '?'.
            shown.push_back(static_cast<char>(c ^ 0x40));
        } else {
            shown.push_back(static_cast<char>(c));
        }
    }
    return shown;
}

bool showsTitle(std::string_view term) {
    static constexpr std::array<std::string_view, 14> kinds = {
        "xterm",   "rxvt",  "screen", "tmux",    "alacritty", "foot",   "kitty",
        "konsole", "gnome", "vte",    "wezterm", "putty",     "mintty", "iterm"};
    if (term == "st" || term.starts_with("st-")) return true;
    for (std::string_view kind : kinds) {
        if (term.starts_with(kind)) return true;
    }
    return false;
}

namespace {

bool isZeroWidth(char32_t c) {
    return c < 0x20 || c == 0x7F || (c >= 0x300 && c <= 0x36F) || (c >= 0x200B && c <= 0x200F) ||
           (c >= 0xFE00 && c <= 0xFE0F);
}

}  // namespace

int displayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        // nextCodepoint moves i forward; the loop has no step of its own.
        const char32_t c = nextCodepoint(utf8, i);
        width += isZeroWidth(c) ? 0 : isWide(c) ? 2 : 1;
    }
    return width;
}

}  // namespace engine::terminal
