#pragma once

#include <cstdint>
#include <functional>

#include "player/PlayerOptions.h"

namespace player {

// Runs one game: makes the engine, the display and the compositor, registers
// the scenes, loads the start scene and pumps frames until told to stop.
class Player {
public:
    explicit Player(PlayerOptions options) : options_(std::move(options)) {}

    // The process exit code: 0 on a normal stop (or the code the game quit with),
    // 1 on a fatal start-up error (reported as one line on stderr).
    int run();

    // Told each frame's number once the frame has run, before anything else happens between
    // frames: lets a test look at chosen frames of a real run.
    void watchFrames(std::function<void(int64_t frame)> watcher) { watcher_ = std::move(watcher); }

private:
    PlayerOptions options_;
    std::function<void(int64_t)> watcher_;
};

}  // namespace player
