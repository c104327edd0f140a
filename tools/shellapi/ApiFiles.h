#pragma once

#include <map>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

namespace shellapi {

// The player's API dump (shellplayer --dump-api) turned into what game teams read:
// annotation files for the Lua language server, one per top-level table ("Engine.lua",
// "GameLib.lua", the global classes in "globals.lua"), and one markdown page.
// Throws std::runtime_error for a dump that is not one.
std::map<std::string, std::string> annotationFiles(const nlohmann::json& dump);
std::string markdownPage(const nlohmann::json& dump);

// A dump kind as a language-server type: "string (bytes)" is a string, "integer?" an
// optional integer, a class's script name the class; names that are neither read "any".
std::string luaType(const std::string& kind, const std::set<std::string>& classes);

}  // namespace shellapi
