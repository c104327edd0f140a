/*
 * Filters log lines by level and passes them, with the calling function's name in front, to a
 * LogWrite. Direct calls and the engine hook meet in the private Write, which takes the text in
 * pieces. The level filter is an atomic bit mask, so threads can test it while the list beside it
 * stays with the main thread. A flag shared with the hook tells whether the engine log still
 * exists; both writing and unhooking depend on it.
 */
#include "shell/log/GameLog.h"

#include <unordered_map>

#include "engine/core/Engine.h"

namespace LuaFramework {

std::unique_ptr<GameLog> GameLog::instance;

namespace {

// Engine messages containing this text are dropped by ProcessExceptionReport, whatever their type.
constexpr std::string_view kSplatNoise = "Failed to get pixels of splat texture";

// "SYS_" and the level's name, as copies of engine messages carry them.
constexpr std::string_view kSysError = "SYS_ERROR";
constexpr std::string_view kSysExcept = "SYS_EXCEPT";
// Dropping the 4 characters of "SYS_" must leave the level's own name; renaming a level without
// changing these texts stops the build.
static_assert(kSysError.substr(4) == logLevelName(LogLevel::ERROR));
static_assert(kSysExcept.substr(4) == logLevelName(LogLevel::EXCEPT));

// The case numbers must agree with LogLevel's values, because Write casts the same number to
// LogLevel for the filter.
std::string_view levelText(int logLevel) {
    switch (logLevel) {
        case 1:
            return GameLog::STR_DEBUG;
        case 2:
            return GameLog::STR_INFO;
        case 3:
            return GameLog::STR_WARIN;
        case 4:
            return GameLog::STR_ERROR;
        case 5:
            return GameLog::STR_EXCEPT;
        default:
            return "";
    }
}

// Lives inside the hook the engine log holds; the log destroys it with itself.
struct HookLife {
    explicit HookLife(std::shared_ptr<std::atomic<bool>> alive) : alive(std::move(alive)) {}
    // The hook holds this through a shared_ptr, so copies of the hook share one object and the
    // flag drops only when the last copy is destroyed.
    ~HookLife() { alive->store(false); }
    std::shared_ptr<std::atomic<bool>> alive;
};

// Level 3 gives 8. The shift is defined only for levels below 32, so callers check the range
// first.
unsigned levelBit(LogLevel level) {
    return 1u << static_cast<unsigned>(level);
}

// Splits a compiler's function signature ("static void LuaFramework::Util::Log(const std::string&)")
// into its qualified scope and its name. Lambdas name the function they are written in.
std::pair<std::string_view, std::string_view> scopeAndName(std::string_view signature) {
    // Template arguments are cut off first, as their blanks and brackets would mislead the
    // searches below.
    if (size_t with = signature.find(" [with "); with != std::string_view::npos)
        signature = signature.substr(0, with);
    for (std::string_view lambda : {"::<lambda", "::(lambda", "::(anonymous class"}) {
        if (size_t at = signature.find(lambda); at != std::string_view::npos)
            signature = signature.substr(0, at);
    }
    // The parameter list is the bracket pair that closes last.
    size_t close = signature.rfind(')');
    size_t open = std::string_view::npos;
    // Walks left from the closing bracket, counting nested pairs. In "void A::f(void (*)(int))"
    // the pairs of "(int)" and "(*)" cancel out, and the bracket after "f" is found at depth 0.
    for (size_t i = close, depth = 0; close != std::string_view::npos && i-- > 0;) {
        if (signature[i] == ')') ++depth;
        if (signature[i] == '(') {
            if (depth == 0) {
                open = i;
                break;
            }
            --depth;
        }
    }
    std::string_view qualified = open == std::string_view::npos ? signature : signature.substr(0, open);
    // The return type and specifiers end at the last blank outside template brackets.
    int angle = 0;
    // Scanning from the right, a blank inside "<int, long>" is passed over because `angle` is not
    // 0 there.
    for (size_t i = qualified.size(); i-- > 0;) {
        char c = qualified[i];
        if (c == '>') ++angle;
        if (c == '<') --angle;
        if (c == ' ' && angle == 0) {
            qualified = qualified.substr(i + 1);
            break;
        }
    }
    angle = 0;
    // Splits at the last "::" outside template brackets: "LuaFramework::Util::Log" gives
    // "LuaFramework::Util" and "Log". A function without a scope falls through to an empty scope.
    for (size_t i = qualified.size(); i-- > 1;) {
        char c = qualified[i];
        if (c == '>') ++angle;
        if (c == '<') --angle;
        if (c == ':' && qualified[i - 1] == ':' && angle == 0)
            return {qualified.substr(0, i - 1), qualified.substr(i + 1)};
    }
    return {std::string_view(), qualified};
}

}  // namespace

void GameLog::ResetInstance() {
    instance.reset();
}

GameLog::GameLog(LogOutputWay outputWay) : GameLog(outputWay, engine::Engine::current()) {}

GameLog::GameLog(LogOutputWay outputWay, engine::Engine& engine) : engineLog_(engine.log()) {
    AddLevel(LogLevel::ALL);
    logWrite = std::make_unique<LogWrite>(outputWay, engine);
    // Hooked last, since a message may arrive on another thread at once and needs the levels and
    // the writer in place. The hook captures `this`, so the destructor has to remove it.
    hookId_ = engineLog_.subscribeThreaded(
        [this, life = std::make_shared<HookLife>(engineAlive_)](
            const std::string& message, const std::string& stackTrace, engine::LogType type) {
            ProcessExceptionReport(message, stackTrace, type);
        });
}

GameLog::~GameLog() {
    // engineLog_ is a reference that dangles once the engine is gone, so the flag is tested before
    // it is touched.
    if (engineAlive_->load()) engineLog_.unsubscribe(hookId_);
}

void GameLog::Debug(std::string_view log, Caller caller) {
    Write(LogLevel::DEBUG, STR_DEBUG, log, GetStackInfo(caller));
}
void GameLog::Info(std::string_view log, Caller caller) {
    Write(LogLevel::INFO, STR_INFO, log, GetStackInfo(caller));
}
void GameLog::Warin(std::string_view log, Caller caller) {
    Write(LogLevel::WARIN, STR_WARIN, log, GetStackInfo(caller));
}
void GameLog::Error(std::string_view log, Caller caller) {
    Write(LogLevel::ERROR, STR_ERROR, log, GetStackInfo(caller));
}

void GameLog::Except(const ExceptionInfo& ex, Caller caller) {
    // Yields "message:", the message, a new line, "reason:" and the trace, without joining them
    // into a string here.
    std::string_view text[] = {"message:", ex.message, "\nreason:", ex.stackTrace};
    Write(LogLevel::EXCEPT, STR_EXCEPT, text, GetStackInfo(caller));
}

void GameLog::Write(int logLevel, std::string_view log, const ExceptionInfo* ex, Caller caller) {
    if (!ex) {
        // The received `caller` is passed on; a fresh default here would name this method instead
        // of the code that logs.
        Write(static_cast<LogLevel>(logLevel), levelText(logLevel), log, GetStackInfo(caller));
        return;
    }
    std::string_view text[] = {log, "\nmessage:", ex->message, "\nreason:", ex->stackTrace};
    Write(static_cast<LogLevel>(logLevel), levelText(logLevel), text, GetStackInfo(caller));
}

void GameLog::Write(LogLevel level, std::string_view strLevel, std::string_view log,
                    std::string_view trackInfo) {
    Write(level, strLevel, std::span(&log, 1), trackInfo);
}

void GameLog::Write(LogLevel level, std::string_view strLevel, std::span<const std::string_view> log,
                    std::string_view trackInfo) {
    // Without the level's bit, a writer or a living engine, the line is dropped silently.
    if (!isWritten(level) || !logWrite || !engineAlive_->load()) return;
    logWrite->write(trackInfo, strLevel, log);
}

void GameLog::SysLogWrite(LogLevel level, std::string_view strLevel, std::string_view log, Caller caller) {
    Write(level, strLevel, log, GetStackInfo(caller));
}

bool GameLog::isWritten(LogLevel level) const {
    int value = static_cast<int>(level);
    // The range test comes first to keep the shift valid. Relaxed order is enough, as the mask
    // announces no other data to the reading thread.
    return value > 0 && value < 32 && (levelMask_.load(std::memory_order_relaxed) & levelBit(level)) != 0;
}

void GameLog::AddLevel(LogLevel level) {
    if (level == LogLevel::ALL) {
        // ALL is never stored itself; it expands to the five levels, which makes the mask
        // 2+4+8+16+32 = 62.
        for (LogLevel each :
             {LogLevel::DEBUG, LogLevel::INFO, LogLevel::WARIN, LogLevel::ERROR, LogLevel::EXCEPT}) {
            AddLevel(each);
        }
        return;
    }
    int value = static_cast<int>(level);
    // Values that have no bit and levels already present are ignored, so the list holds no
    // duplicates and matches the mask.
    if (value <= 0 || value >= 32 || isWritten(level)) return;
    levelList_.push_back(level);
    levelMask_.fetch_or(levelBit(level), std::memory_order_relaxed);
}

// The match is exact and case-sensitive: "WARNING" adds WARIN, while "ALL" or an unknown text adds
// nothing.
void GameLog::AddLevel(std::string_view strLevel) {
    if (strLevel == STR_INFO) AddLevel(LogLevel::INFO);
    if (strLevel == STR_DEBUG) AddLevel(LogLevel::DEBUG);
    if (strLevel == STR_WARIN) AddLevel(LogLevel::WARIN);
    if (strLevel == STR_ERROR) AddLevel(LogLevel::ERROR);
    if (strLevel == STR_EXCEPT) AddLevel(LogLevel::EXCEPT);
}

void GameLog::Clear() {
    levelList_.clear();
    // List and mask are emptied together; nothing is written until a level is added again.
    levelMask_.store(0, std::memory_order_relaxed);
}

LogOutputWay GameLog::outputWay() const {
    return logWrite ? logWrite->outputWay() : LogOutputWay::CONSLE;
}

void GameLog::setOutputWay(LogOutputWay way) {
    if (logWrite) logWrite->setOutputWay(way);
}

void GameLog::close() {
    if (logWrite) logWrite->close();
}

const std::string& GameLog::GetStackInfo(const std::source_location& caller) {
    static const std::string unknown;
    const char* signature = caller.function_name();
    if (!signature || !*signature) return unknown;
    // Signatures are static strings, so their address names them; each thread keeps what it made.
    thread_local std::unordered_map<const char*, std::string> known;
    // Callers build this text even for lines the filter then drops, so a repeated signature costs
    // one lookup. Growth of the map does not move its elements, so returned references hold until
    // the thread ends.
    auto [entry, added] = known.try_emplace(signature);
    if (!added) return entry->second;
    auto [scope, name] = scopeAndName(signature);
    std::string& text = entry->second;
    for (size_t i = 0; i < scope.size(); ++i) {
        // Each "::" becomes one dot, the extra step skipping its second colon; the result reads
        // "LuaFramework.Util-Log(): ".
        if (scope[i] == ':' && i + 1 < scope.size() && scope[i + 1] == ':') {
            text.push_back('.');
            ++i;
        } else {
            text.push_back(scope[i]);
        }
    }
    text.append("-").append(name).append("(): ");
    return text;
}

void GameLog::ProcessExceptionReport(const std::string& message, const std::string& stackTrace,
                                     engine::LogType type) {
    // Checked before the type, so muted and noisy messages end here; of the rest, only errors and
    // exceptions go on.
    if (isCloseReport.load() || message.find(kSplatNoise) != std::string::npos) return;
    LogLevel level;
    std::string_view strLevel;
    if (type == engine::LogType::Error) {
        level = LogLevel::ERROR;
        strLevel = kSysError;
    } else if (type == engine::LogType::Exception) {
        level = LogLevel::EXCEPT;
        strLevel = kSysExcept;
    } else {
        return;
    }
    std::string_view text[] = {"message:", message, "\nreason:", stackTrace};
    // Caller::current() is taken here, so copied lines carry this method's name; where the error
    // arose is told by the trace after "reason:".
    Write(level, strLevel, text, GetStackInfo(Caller::current()));
}

}  // namespace LuaFramework
