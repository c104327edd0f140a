/*
 * Drives GameLog through its own calls and through the engine's log, then compares the day's file
 * with the recorded console. A shell line goes through the writer to console and file, while
 * engine errors and exceptions come back through a hook and are written as SYS_ records. Tests
 * that want no such copy of their own errors use the FILE way, which keeps shell lines off the
 * console.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <regex>
#include <set>
#include <thread>

#include "ShellTestEngine.h"
#include "shell/log/GameLog.h"
#include "shell/log/LogClock.h"

// A caller with a known location text.
namespace LuaFramework {
// The functions below exist for their names: the expected location texts are built from this
// namespace, class and method.
struct LogCaller {
    static void Say(GameLog& log, const std::string& text) { log.Info(text); }
    void Member(GameLog& log) const { log.Warin("member"); }
    static std::string Lambda() {
        // The location is taken inside the lambda, but the text names the method around it.
        return [] { return GameLog::GetStackInfo(std::source_location::current()); }();
    }
};
// The text keeps the parameter's name: an instance for std::vector<int> still reads
// TemplateCaller<T>.
template <class T>
struct TemplateCaller {
    static std::string Where() { return GameLog::GetStackInfo(std::source_location::current()); }
};
}  // namespace LuaFramework

namespace shelltest {
namespace {

using LuaFramework::GameLog;
using LuaFramework::LogLevel;
using LuaFramework::LogOutputWay;

// Lines that don't start with "[" are joined to the record before them, so "[A] x" followed by
// "reason:" is one record. Lines before the first record, such as the filler of a full file, are
// dropped.
std::vector<std::string> records(const std::string& text) {
    // A record starts with "[" at the start of a line; copied engine lines span several lines.
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (!line.empty() && line[0] == '[') {
            out.push_back(line);
        } else if (!out.empty()) {
            out.back() += "\n" + line;
        }
    }
    return out;
}

// Takes the text between the opening bracket and the first "]": "[SYS_ERROR][..." gives SYS_ERROR.
// The record must not be empty, or substr throws.
std::string levelOf(const std::string& record) {
    return record.substr(1, record.find(']') - 1);
}

class GameLogTest : public ShellEngineTest {
protected:
    // The fixture's default platform is Android, whose logs lie in Log/ directly below the
    // persistent folder.
    std::string logFile(int no = 1) const {
        return folder.save() + "/Log/log_" + LuaFramework::logDayText() + "_" + std::to_string(no) + ".log";
    }
    std::vector<std::string> fileRecords(int no = 1) const { return records(readText(logFile(no))); }
    std::vector<std::string> fileLevels(int no = 1) const {
        std::vector<std::string> out;
        for (const auto& r : fileRecords(no)) out.push_back(levelOf(r));
        return out;
    }
};

// The writer sends a line to the console before the file. The console's error triggers the hook,
// which writes its copy at once, and only then does the outer line reach the file. The copy goes
// to the console as a plain log, so the hook doesn't copy it again.
TEST_F(GameLogTest, AnErrorIsCopiedOnceByTheHookAndTheCopyStandsFirstInTheFile) {
    GameLog log(LogOutputWay::ALL);
    log.Error("boom");

    auto file = fileRecords();
    ASSERT_EQ(file.size(), 2u);
    EXPECT_EQ(levelOf(file[0]), "SYS_ERROR");
    EXPECT_EQ(levelOf(file[1]), "ERROR");
    EXPECT_TRUE(file[1].ends_with("] boom")) << file[1];
    // The copy carries the whole console line as its message.
    EXPECT_NE(
        file[0].find("][LuaFramework.GameLog-ProcessExceptionReport(): ] message:" + file[1] + "\nreason:"),
        std::string::npos)
        << file[0];

    auto seen = console->entries();
    ASSERT_EQ(seen.size(), 2u);
    // Recorder and hook both listen to the same console, so the two entries are compared without
    // regard to their order.
    std::multiset<std::pair<engine::LogType, std::string>> kinds;
    for (const auto& e : seen) kinds.insert({e.type, levelOf(e.message)});
    EXPECT_EQ(kinds, (std::multiset<std::pair<engine::LogType, std::string>>{
                         {engine::LogType::Error, "ERROR"}, {engine::LogType::Log, "SYS_ERROR"}}));
}

TEST_F(GameLogTest, EngineMessagesReachTheFileOnlyAsErrorsAndExceptions) {
    GameLog log(LogOutputWay::FILE);
    auto& engineLog = engine().log();
    engineLog.log("plain");
    engineLog.warning("a warning");
    // An error with this splat-texture text is left out by the hook, though its type is Error.
    // Three of the six messages remain.
    engineLog.error("Shader: Failed to get pixels of splat texture 3");
    engineLog.error("real error");
    engineLog.exception("NullReference", "at Foo.Bar()");
    // Joining first means that the worker's line has been written before the file is read.
    std::thread([&] { engineLog.error("from a worker"); }).join();

    auto file = fileRecords();
    ASSERT_EQ(file.size(), 3u);
    EXPECT_EQ(levelOf(file[0]), "SYS_ERROR");
    EXPECT_TRUE(file[0].ends_with("] message:real error\nreason:")) << file[0];
    EXPECT_EQ(levelOf(file[1]), "SYS_EXCEPT");
    EXPECT_TRUE(file[1].ends_with("] message:NullReference\nreason:at Foo.Bar()")) << file[1];
    EXPECT_TRUE(file[2].ends_with("] message:from a worker\nreason:")) << file[2];
}

TEST_F(GameLogTest, WarningsOfTheShellAreWrittenButNeverCopied) {
    GameLog log(LogOutputWay::ALL);
    log.Warin("careful");
    EXPECT_EQ(fileLevels(), std::vector<std::string>{"WARNING"});
    // One console entry shows that no SYS_ copy followed.
    auto seen = console->entries();
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].type, engine::LogType::Warning);
}

TEST_F(GameLogTest, EachOperationWritesItsLevelAndText) {
    GameLog log(LogOutputWay::FILE);
    log.Debug("d");
    log.Info("i");
    LuaFramework::ExceptionInfo ex{"bad index", "at a\nat b"};
    log.Except(ex);
    // The numbers 2, 3 and 4 stand for INFO, WARNING and ERROR. 0, 6 and 9 write nothing, so ten
    // calls leave seven records.
    log.Write(2, "numbered");
    // The exception's message and reason follow the text on lines of their own, within the same
    // record.
    log.Write(4, "with error", &ex);
    log.Write(3, "warn by number");
    log.Write(6, "ALL is no level");
    log.Write(0, "nothing");
    log.Write(9, "nothing either");
    log.SysLogWrite(LogLevel::INFO, "CUSTOM", "own text");

    auto file = fileRecords();
    std::vector<std::string> levels;
    for (const auto& r : file) levels.push_back(levelOf(r));
    EXPECT_EQ(levels,
              (std::vector<std::string>{"DEBUG", "INFO", "EXCEPT", "INFO", "ERROR", "WARNING", "CUSTOM"}));
    ASSERT_EQ(file.size(), 7u);
    EXPECT_TRUE(file[2].ends_with("] message:bad index\nreason:at a\nat b")) << file[2];
    EXPECT_TRUE(file[4].ends_with("] with error\nmessage:bad index\nreason:at a\nat b")) << file[4];
    EXPECT_TRUE(file[6].ends_with("] own text"));
}

// The list also decides about engine messages: SYS_ERROR needs ERROR in it and SYS_EXCEPT needs
// EXCEPT. With an empty list neither the shell nor the engine gets a line into the file.
TEST_F(GameLogTest, LevelListFiltersEveryLineAndClearStopsThemAll) {
    GameLog log(LogOutputWay::FILE);
    EXPECT_EQ(log.levelList(), (std::vector<LogLevel>{LogLevel::DEBUG, LogLevel::INFO, LogLevel::WARIN,
                                                      LogLevel::ERROR, LogLevel::EXCEPT}));
    log.Clear();
    EXPECT_TRUE(log.levelList().empty());
    log.Info("no");
    log.Error("no");
    engine().log().error("engine error, no");
    engine().log().exception("engine exception, no");
    EXPECT_TRUE(fileRecords().empty());

    log.AddLevel("EXCEPT");
    log.AddLevel("");
    log.AddLevel("info");  // exact spellings only
    log.AddLevel("ALL");   // the text form knows the five levels only
    log.AddLevel(static_cast<LogLevel>(0));
    log.AddLevel(static_cast<LogLevel>(-2));
    // EXCEPT was already added by its text, and a repeated level is kept once.
    log.AddLevel(LogLevel::EXCEPT);
    EXPECT_EQ(log.levelList(), std::vector<LogLevel>{LogLevel::EXCEPT});
    log.Info("no");
    engine().log().error("engine error, no");
    engine().log().exception("engine exception, yes");
    log.Except({"shell exception, yes", ""});
    EXPECT_EQ(fileLevels(), (std::vector<std::string>{"SYS_EXCEPT", "EXCEPT"}));

    // ALL appends the missing levels in their usual order. EXCEPT keeps its first place and isn't
    // added twice.
    log.AddLevel(LogLevel::ALL);
    EXPECT_EQ(log.levelList(), (std::vector<LogLevel>{LogLevel::EXCEPT, LogLevel::DEBUG, LogLevel::INFO,
                                                      LogLevel::WARIN, LogLevel::ERROR}));
}

// The flag stops only the hook. The log's own calls still write.
TEST_F(GameLogTest, ClosedReportIgnoresTheEngine) {
    GameLog log(LogOutputWay::FILE);
    log.isCloseReport = true;
    engine().log().error("ignored");
    log.Error("own error");
    EXPECT_EQ(fileLevels(), std::vector<std::string>{"ERROR"});
}

TEST_F(GameLogTest, OutputWayAndCloseGoThroughTheWriter) {
    GameLog log(LogOutputWay::ALL);
    EXPECT_EQ(log.outputWay(), LogOutputWay::ALL);
    log.setOutputWay(LogOutputWay::CONSLE);
    log.Info("console only");
    log.setOutputWay(LogOutputWay::FILE);
    // Drops the entry of "console only", so that the emptiness check covers just the next line.
    console->clear();
    log.Info("file only");
    EXPECT_TRUE(console->entries().empty());
    log.close();
    log.Info("after close");
    // The one record is "file only": the line before it went to the console alone, and the one
    // after close() was dropped.
    EXPECT_EQ(fileRecords().size(), 1u);
    log.logWrite.reset();
    EXPECT_EQ(log.outputWay(), LogOutputWay::CONSLE) << "no writer reads as console";
    log.Info("no writer: dropped, no crash");
}

// The location is that of the code calling Info or Warin, so the text names Say and Member and not
// the log's own methods.
TEST_F(GameLogTest, StackInfoNamesTheCallingClassAndMethod) {
    GameLog log(LogOutputWay::FILE);
    LuaFramework::LogCaller::Say(log, "hello");
    LuaFramework::LogCaller{}.Member(log);
    auto file = fileRecords();
    ASSERT_EQ(file.size(), 2u);
    std::regex format(
        R"(\[INFO\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d\d\d\]\[LuaFramework\.LogCaller-Say\(\): \] hello)");
    EXPECT_TRUE(std::regex_match(file[0], format)) << file[0];
    EXPECT_NE(file[1].find("][LuaFramework.LogCaller-Member(): ] member"), std::string::npos) << file[1];

    EXPECT_EQ(LuaFramework::LogCaller::Lambda(), "LuaFramework.LogCaller-Lambda(): ");
    EXPECT_EQ(LuaFramework::TemplateCaller<std::vector<int>>::Where(),
              "LuaFramework.TemplateCaller<T>-Where(): ");
    // A default source_location carries no function name.
    EXPECT_EQ(GameLog::GetStackInfo(std::source_location()), "") << "no known caller: empty text";
}

TEST_F(GameLogTest, AFailedRotationReportsThroughTheHookWithoutDeadlock) {
    // The full file forces a rotation; the next file's name is taken by a folder, so its create
    // fails and reports on the console while the writer holds its lock.
    writeText(logFile(1), std::string(static_cast<size_t>(LuaFramework::LogWrite::fileMaxSize), 'x'));
    std::filesystem::create_directories(logFile(2));
    // Info prints its line, then finds file 1 full and fails to open file 2. That error goes to
    // the console, where the hook calls the same writer again on the same thread. This gives the
    // three entries checked below, none of them in the file.
    GameLog log(LogOutputWay::ALL);
    log.Info("rotates");

    EXPECT_FALSE(log.logWrite->isFileOpen());
    auto seen = console->entries();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(levelOf(seen[0].message), "INFO");
    EXPECT_EQ(seen[1].type, engine::LogType::Error);
    EXPECT_EQ(seen[1].message.rfind("message:cannot open the log file " + logFile(2), 0), 0u)
        << seen[1].message;
    EXPECT_EQ(levelOf(seen[2].message), "SYS_ERROR");
    EXPECT_EQ(std::filesystem::file_size(logFile(1)),
              static_cast<uintmax_t>(LuaFramework::LogWrite::fileMaxSize));
    // One more entry and no second error: a later line doesn't try the failed file again.
    log.Info("console only now");
    EXPECT_EQ(console->entries().size(), 4u);
}

// Half of the lines come through Info and half through the engine's hook, so both paths meet at
// the same writer. Each line carries its thread and number, which lets the check find lost,
// doubled and torn lines.
TEST_F(GameLogTest, ThreadsWritingAcrossARotationKeepEveryLineWhole) {
    // Start just below the limit so that the rotation happens while the threads write.
    writeText(logFile(1),
              std::string(static_cast<size_t>(LuaFramework::LogWrite::fileMaxSize - 4000), 'x') + "\n");
    GameLog log(LogOutputWay::FILE);
    constexpr int kThreads = 4, kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < kLines; ++i) {
                std::string text =
                    "t" + std::to_string(t) + " n" + std::to_string(i) + " " + std::string(40, 'p');
                if (i % 2) {
                    log.Info(text);
                } else {
                    engine().log().error(text);  // through the hook, on this thread
                }
            }
        });
    }
    for (auto& t : threads) t.join();

    std::set<std::string> texts;
    for (int no : {1, 2}) {
        for (const auto& r : fileRecords(no)) {
            std::smatch m;
            // Forty p's and then a line end or the end of the record: a line cut or mixed with
            // another fails here. Copies from the hook go on with "reason:" after the line end.
            ASSERT_TRUE(std::regex_search(r, m, std::regex(R"(t\d n\d+ p{40}(\n|$))"))) << r;
            // Searching from index 3 skips the blank after "t0", so the key is "t0 n12". A failed
            // insert means that the line was written twice.
            EXPECT_TRUE(texts.insert(m.str().substr(0, m.str().find(' ', 3))).second) << "duplicate " << r;
        }
    }
    EXPECT_EQ(texts.size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(log.logWrite->fileNo(), 2);
}

// Destroying the instance ends its subscription, so the second error finds no hook and leaves the
// count at 1.
TEST_F(GameLogTest, TheProcessWideInstanceUnhooksWhenReset) {
    GameLog::instance = std::make_unique<GameLog>(LogOutputWay::FILE);
    engine().log().error("copied");
    GameLog::ResetInstance();
    EXPECT_EQ(GameLog::instance, nullptr);
    engine().log().error("not copied: the hook is gone");
    EXPECT_EQ(fileRecords().size(), 1u);
}

// Without an engine, neither a call nor the reset may touch the old engine's log or add to the
// file. Only "before" is counted.
TEST_F(GameLogTest, ALogThatOutlivesItsEngineWritesNothingMore) {
    GameLog::instance = std::make_unique<GameLog>(LogOutputWay::ALL);
    GameLog::instance->Info("before");
    console.reset();
    engine_.reset();  // the engine goes first, as a host's may at exit
    GameLog::instance->Info("after");
    GameLog::instance->Error("after");
    GameLog::ResetInstance();
    EXPECT_EQ(fileRecords().size(), 1u);
}

}  // namespace
}  // namespace shelltest
