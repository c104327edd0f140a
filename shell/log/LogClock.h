#pragma once

#include <chrono>
#include <string>

namespace LuaFramework {

using LogTimePoint = std::chrono::system_clock::time_point;

// Local calendar day as "yyyyMMdd", the day part of log file names.
std::string logDayText(LogTimePoint when = std::chrono::system_clock::now());

// Appends local time as "yyyy-MM-dd HH:mm:ss:fff" (milliseconds after a colon).
void appendLogTimeText(std::string& out, LogTimePoint when = std::chrono::system_clock::now());

}  // namespace LuaFramework
