#pragma once

#include <string_view>

namespace LuaFramework {

// Severities of the game log. ALL is no level of its own: it stands for all of them when adding.
enum class LogLevel { DEBUG = 1, INFO = 2, WARIN = 3, ERROR = 4, EXCEPT = 5, ALL = 6 };

// The enumeration name, as the copies of engine messages carry it after "SYS_".
constexpr std::string_view logLevelName(LogLevel level) {
    switch (level) {
        case LogLevel::DEBUG:
            return "DEBUG";
        case LogLevel::INFO:
            return "INFO";
        case LogLevel::WARIN:
            return "WARIN";
        case LogLevel::ERROR:
            return "ERROR";
        case LogLevel::EXCEPT:
            return "EXCEPT";
        case LogLevel::ALL:
            return "ALL";
    }
    return "";
}

}  // namespace LuaFramework
