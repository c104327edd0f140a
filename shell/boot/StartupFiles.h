#pragma once

#include <string>
#include <vector>

#include "engine/script/ScriptState.h"

namespace LuaFramework {

// The start-up Lua files, in extraction order: the binding layer's start-up script
// first. The bootstrap extracts them; the runtime manager removes them after a failed
// start. Apart from GameManager so that the script host needs no part of the boot.
inline const std::vector<std::string> startupLuaFiles = {
    engine::script::kStartupScript,
    "Game.lua",
    "GameConfig.lua",
    "GameScene.lua",
    "GameInit.lua",
    "GameSDK.lua",
    "LoadingView.lua",
};

}  // namespace LuaFramework
