#include "engine/platform/TerminalKeys.h"

#include <array>
#include <cstdint>

namespace engine::terminal {

std::string colorSequence(ConsoleColor color) {
    // Console numbers keep blue in bit 0 and red in bit 2; ANSI numbers the other way round.
    const int c = static_cast<int>(color) & 15;
    const int ansi = ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2);
    return "\x1b[" + std::to_string((c & 8 ? 90 : 30) + ansi) + "m";
}

std::size_t completeKeys(std::string_view bytes) {
    const std::size_t esc = bytes.rfind('\x1b');
    if (esc == std::string_view::npos) return bytes.size();
    std::string_view seq = bytes.substr(esc);
    if (seq.size() == 1) return esc;
    if (seq[1] == 'O') return seq.size() >= 3 ? bytes.size() : esc;
    if (seq[1] != '[') return bytes.size();
    for (std::size_t i = 2; i < seq.size(); ++i) {
        const unsigned char b = static_cast<unsigned char>(seq[i]);
        if (b >= 0x40 && b <= 0x7E) return bytes.size();
        if (b < 0x20 || b > 0x3F) return bytes.size();  // not a sequence after all
    }
    return esc;
}

bool showsTitle(std::string_view term) {
    static constexpr std::array<std::string_view, 14> kinds = {
        "xterm", "rxvt", "screen", "tmux", "alacritty", "foot", "kitty",
        "konsole", "gnome", "vte", "wezterm", "putty", "mintty", "iterm"};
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

int displayWidth(std::string_view utf8) {
    int width = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const int length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        for (int k = 1; k < length && i + k < utf8.size(); ++k) {
            c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        }
        i += length;
        width += isZeroWidth(c) ? 0 : isWide(c) ? 2 : 1;
    }
    return width;
}

}  // namespace engine::terminal
