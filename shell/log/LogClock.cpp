/*
 * Formats a time point as local calendar text for the log. Both functions go through
 * localCalendar; the line stamp also reuses a per-thread text, so calls within one second only add
 * fresh milliseconds.
 */
#include "shell/log/LogClock.h"

#include <cstdio>
#include <ctime>

namespace LuaFramework {

namespace {

std::tm localCalendar(std::time_t seconds) {
    std::tm tm{};
    // The reentrant form fills the caller's own struct, so threads that format at once do not
    // share a result.
    localtime_r(&seconds, &tm);
    return tm;
}

// Time-zone conversion costs more than writing the line, so each thread keeps
// the text of the last second it formatted.
struct SecondText {
    std::time_t second = -1;
    char text[80] = {};
    int length = 0;
};

}  // namespace

std::string logDayText(LogTimePoint when) {
    std::tm tm = localCalendar(std::chrono::system_clock::to_time_t(when));
    char text[48];
    std::snprintf(text, sizeof text, "%04d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return text;
}

void appendLogTimeText(std::string& out, LogTimePoint when) {
    using namespace std::chrono;
    auto sinceEpoch = duration_cast<milliseconds>(when.time_since_epoch()).count();
    auto second = static_cast<std::time_t>(sinceEpoch / 1000);
    auto millis = static_cast<int>(sinceEpoch % 1000);
    // One millisecond before the epoch gives second 0 and millis -1, which become second -1 and
    // millis 999.
    if (millis < 0) {  // before 1970: floor, not truncate
        millis += 1000;
        second -= 1;
    }
    thread_local SecondText cache;
    if (cache.second != second) {
        std::tm tm = localCalendar(second);
        cache.length =
            std::snprintf(cache.text, sizeof cache.text, "%04d-%02d-%02d %02d:%02d:%02d", tm.tm_year + 1900,
                          tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
        cache.second = second;
    }
    out.append(cache.text, static_cast<size_t>(cache.length));
    // Four characters without a terminator, hence the append by size: 7 ms gives ":007".
    char ms[4] = {':', static_cast<char>('0' + millis / 100), static_cast<char>('0' + millis / 10 % 10),
                  static_cast<char>('0' + millis % 10)};
    out.append(ms, sizeof ms);
}

}  // namespace LuaFramework
