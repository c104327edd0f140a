#pragma once

#include "player/PlayerOptions.h"

namespace player {

// --dump-api: the classes and members a game's scripts can reach on the options'
// platform, as JSON. The state is made the way the game's runtime manager makes its
// own, plus the game test module. Returns the exit code.
int dumpApi(const PlayerOptions& options);

}  // namespace player
