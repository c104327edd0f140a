#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/Application.h"

namespace player {

// The player's command line:
//   shellplayer --data DIR [--platform KIND] [--persistent DIR] [--size WxH] [--frames N]
//               [--manual-clock] [--screenshot FILE] [--headless] [--scene NAME]
//               [--capture-frame N FILE]
//               [--dump-api FILE] [--test SCRIPT [--report FILE]]
struct PlayerOptions {
    std::string dataFolder;
    engine::PlatformKind platform = engine::PlatformKind::Desktop;
    std::string persistentFolder;  // resolved: never empty after parsing
    int width = 1920;
    int height = 1080;
    std::optional<int64_t> frames;
    bool manualClock = false;
    std::string screenshot;
    std::string scene;                    // empty: the data folder decides (startSceneName)
    bool headless = false;                // true: no window even when a display is there
    std::optional<int64_t> captureFrame;  // the render pipeline's record of that frame ...
    std::string captureFile;              // ... written here as JSON
    bool help = false;
    std::string dumpApi;     // write the script API as JSON to this file and stop
    std::string testScript;  // run this game test script beside the game (headless, manual clock)
    std::string report;      // with testScript: the JUnit XML report
};

// Either the options or one line saying what is wrong.
std::variant<PlayerOptions, std::string> parsePlayerOptions(const std::vector<std::string>& args);

std::string playerUsage();

// $XDG_DATA_HOME/clientshell, or ~/.local/share/clientshell.
std::string defaultPersistentFolder();

}  // namespace player
