#pragma once

#include <atomic>
#include <memory>
#include <source_location>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "shell/log/LogLevel.h"
#include "shell/log/LogOutputWay.h"
#include "shell/log/LogWrite.h"

namespace engine {
class Engine;
class Log;
enum class LogType;
}  // namespace engine

namespace LuaFramework {

// An error as the log reports it: its message and the trace of where it came from.
struct ExceptionInfo {
    std::string message;
    std::string stackTrace;
};

// The client's levelled log. Its lines go through a LogWrite to the engine console and the log
// files; a hook on the engine log copies every engine error and exception into it.
//
// The write operations name their caller through a defaulted std::source_location argument, so
// a plain call `log.Info("text")` is located at the line that makes it.
class GameLog {
public:
    using Caller = std::source_location;

    static constexpr std::string_view STR_DEBUG = "DEBUG";
    static constexpr std::string_view STR_INFO = "INFO";
    static constexpr std::string_view STR_WARIN = "WARNING";
    static constexpr std::string_view STR_ERROR = "ERROR";
    static constexpr std::string_view STR_EXCEPT = "EXCEPT";

    // The process-wide log; empty on the desktop.
    static std::unique_ptr<GameLog> instance;
    // Drops the process-wide log: for tests between cases and a host that boots a fresh engine.
    static void ResetInstance();

    // Hooks the log of the current engine, or of `engine`. A log that outlives its engine writes
    // nothing more.
    explicit GameLog(LogOutputWay outputWay);
    GameLog(LogOutputWay outputWay, engine::Engine& engine);
    ~GameLog();
    GameLog(const GameLog&) = delete;
    GameLog& operator=(const GameLog&) = delete;

    void Debug(std::string_view log, Caller caller = Caller::current());
    void Info(std::string_view log, Caller caller = Caller::current());
    void Warin(std::string_view log, Caller caller = Caller::current());
    void Error(std::string_view log, Caller caller = Caller::current());
    void Except(const ExceptionInfo& ex, Caller caller = Caller::current());
    // Level by number (1 to 5); any other number writes nothing, as it is in no level list.
    void Write(int logLevel, std::string_view log, const ExceptionInfo* ex = nullptr,
               Caller caller = Caller::current());
    // The common path: the line is written only when `level` is in the level list.
    void Write(LogLevel level, std::string_view strLevel, std::string_view log, std::string_view trackInfo);
    void SysLogWrite(LogLevel level, std::string_view strLevel, std::string_view log,
                     Caller caller = Caller::current());

    // Level list changes belong to the main thread; the filter itself is read from any thread.
    void AddLevel(LogLevel level);
    void AddLevel(std::string_view strLevel);
    void Clear();
    const std::vector<LogLevel>& levelList() const { return levelList_; }

    LogOutputWay outputWay() const;
    void setOutputWay(LogOutputWay way);
    void close();

    // "Full.Class.Name-method(): " of `caller`, or "" when the location is unknown.
    static const std::string& GetStackInfo(const std::source_location& caller);

    // The engine hook: copies engine errors and exceptions as SYS_ERROR and SYS_EXCEPT lines.
    // Any thread; allocates nothing of its own.
    void ProcessExceptionReport(const std::string& message, const std::string& stackTrace,
                                engine::LogType type);

    std::unique_ptr<LogWrite> logWrite;
    // When set, the engine hook ignores everything. Nothing in the shell sets it.
    std::atomic<bool> isCloseReport{false};

private:
    // The common path with the text in pieces, which the writer joins in its line buffer.
    void Write(LogLevel level, std::string_view strLevel, std::span<const std::string_view> log,
               std::string_view trackInfo);
    bool isWritten(LogLevel level) const;

    engine::Log& engineLog_;
    int hookId_ = 0;
    // Cleared when the engine log drops the hook, which it does when the engine goes.
    std::shared_ptr<std::atomic<bool>> engineAlive_ = std::make_shared<std::atomic<bool>>(true);
    std::vector<LogLevel> levelList_;
    std::atomic<unsigned> levelMask_{0};  // bit n set: level n is in levelList_
};

}  // namespace LuaFramework
