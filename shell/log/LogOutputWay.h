#pragma once

namespace LuaFramework {

// Where the game log's lines go.
enum class LogOutputWay { CONSLE = 1, FILE = 2, ALL = 3 };

constexpr bool writesConsole(LogOutputWay way) {
    return way == LogOutputWay::CONSLE || way == LogOutputWay::ALL;
}
constexpr bool writesFile(LogOutputWay way) {
    return way == LogOutputWay::FILE || way == LogOutputWay::ALL;
}

}  // namespace LuaFramework
