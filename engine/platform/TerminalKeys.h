#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "engine/platform/Console.h"

namespace engine::terminal {

// The escape sequence that selects `color` as the text colour of an ANSI terminal.
std::string colorSequence(ConsoleColor color);

// How many bytes at the start of `bytes` form whole keys: a key sequence that starts with
// ESC and has not ended yet, or a UTF-8 character short of its last bytes (the rest may
// still be on its way), is left out.
std::size_t completeKeys(std::string_view bytes);

// `text` as the terminal is to show it: control characters that would steer the terminal
// (Escape above all) are written in caret notation ("^["), a carriage return before a line
// end is dropped; line ends and tabs stay.
std::string printable(std::string_view text);

// Whether a terminal of type $TERM shows a window title set by an OSC 0 sequence.
bool showsTitle(std::string_view term);

// The columns `utf8` takes on a terminal (wide characters two, combining marks none, each bad
// byte one).
int displayWidth(std::string_view utf8);

}  // namespace engine::terminal
