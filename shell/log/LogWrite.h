#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

#include "shell/log/LogOutputWay.h"

namespace engine {
class Engine;
class Log;
}  // namespace engine

namespace LuaFramework {

// Writes the game log's lines to the engine console and to daily log files of at most
// fileMaxSize bytes: saveLogDir + "log_" + day + "_" + number + ".log".
class LogWrite {
public:
    static constexpr int64_t fileMaxSize = 5242880;
    // One lock for the file output of all writers. Re-entrant: a console write made while it is
    // held (the error report of a failed rotation) comes back through the engine hook on the same
    // thread and writes again.
    static std::recursive_mutex locker;

    // Reads the base folders of `engine` and writes its console.
    explicit LogWrite(LogOutputWay outputWay);
    LogWrite(LogOutputWay outputWay, engine::Engine& engine);
    ~LogWrite();
    LogWrite(const LogWrite&) = delete;
    LogWrite& operator=(const LogWrite&) = delete;

    // `name` is the caller's location text and `level` the level text; an empty `log` is ignored.
    // Safe from any thread. The line is built in a buffer of the calling thread, and the lock is
    // taken only to write it to the file.
    void write(std::string_view name, std::string_view level, std::string_view log);
    // The text is the pieces one after the other, so callers need not join them first.
    void write(std::string_view name, std::string_view level, std::span<const std::string_view> log);
    // Opens (appending) the file `no` of the day `curDate`, or number 1 of today when the day has
    // changed. A failure is reported on the console and leaves file output off.
    void create(const std::string& curDate, int no);
    void close();
    // The highest file number of `date` found in saveLogDir, never below fileNo; 1 without a folder.
    int getMaxFileNo(const std::string& date);

    LogOutputWay outputWay() const { return outputWay_.load(std::memory_order_relaxed); }
    void setOutputWay(LogOutputWay way) { outputWay_.store(way, std::memory_order_relaxed); }

    const std::string& saveLogDir() const { return saveLogDir_; }
    int fileNo() const;
    std::string curDay() const;
    bool isFileOpen() const;
    // The path of the open file, or "" when none is open.
    std::string currentFilePath() const;

private:
    void setFilePath();
    void writeToFile(std::string_view line);
    int64_t openFileLength() const;
    void reportFailure(const std::string& message, const std::string& reason);

    engine::Log& console_;
    std::atomic<LogOutputWay> outputWay_;
    std::string saveLogDir_;
    // Guarded by locker:
    int fileNo_ = 1;
    std::string curDay_;
    int fileStream_ = -1;   // descriptor of the open file
    std::string filePath_;  // of fileNo_ and curDay_; kept, so that a rotation allocates nothing
};

}  // namespace LuaFramework
