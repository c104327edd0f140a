/*
 * Checks LogWrite directly: line format, console severity, save folder, choice of file number,
 * rotation by size and failures to open. The tests prepare files on disk first, then construct a
 * writer, which picks its folder and file from the current engine and the files found there. Size
 * cases are built around the writer's own limit, and other writers are imitated by a second
 * LogWrite or by plain appends.
 */
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <regex>

#include "ShellTestEngine.h"
#include "shell/log/LogClock.h"
#include "shell/log/LogWrite.h"

namespace shelltest {
namespace {

using LuaFramework::LogOutputWay;
using LuaFramework::LogWrite;

constexpr int64_t kMax = LogWrite::fileMaxSize;

// A closing line end adds no empty entry: "a\nb\n" gives two lines.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::stringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

class LogWriteTest : public ShellEngineTest {
protected:
    // Holds for the Android engine of the fixture. Tests for other platforms spell out their
    // folders.
    std::string logDir() const { return folder.save() + "/Log/"; }
    std::string logFile(int no) const {
        return logDir() + "log_" + today + "_" + std::to_string(no) + ".log";
    }
    // Replaces the file with x's and no line end, so the next log line continues that row. Tests
    // therefore search for the text and don't compare whole lines.
    void fill(int no, int64_t size) { writeText(logFile(no), std::string(static_cast<size_t>(size), 'x')); }
    int64_t sizeOf(int no) const { return static_cast<int64_t>(std::filesystem::file_size(logFile(no))); }
    // Another writer of the shared file, as another process would append to it.
    void appendByOther(int no, int64_t count) {
        // A separate handle in append mode adds bytes that the writer under test has not counted
        // itself. fclose flushes them, so sizeOf sees them at once.
        FILE* other = std::fopen(logFile(no).c_str(), "ab");
        ASSERT_NE(other, nullptr);
        std::string bytes(static_cast<size_t>(count), 'o');
        EXPECT_EQ(std::fwrite(bytes.data(), 1, bytes.size(), other), bytes.size());
        std::fclose(other);
    }

    // Taken once, so that all names within a test carry the same day.
    std::string today = LuaFramework::logDayText();
};

TEST(LogClock, TimeTextIsLocalWithMillisecondsAfterAColon) {
    std::tm local{};
    local.tm_year = 2024 - 1900;
    local.tm_mon = 0;
    local.tm_mday = 31;
    local.tm_hour = 14;
    local.tm_min = 5;
    local.tm_sec = 9;
    // Lets mktime work out summer time. As it reads the fields as local time, the expected text is
    // the same in every time zone.
    local.tm_isdst = -1;
    auto when = std::chrono::system_clock::from_time_t(std::mktime(&local)) + std::chrono::milliseconds(42);
    // The leading character shows that the time is appended and earlier text is kept.
    std::string text = ">";
    LuaFramework::appendLogTimeText(text, when);
    EXPECT_EQ(text, ">2024-01-31 14:05:09:042");
    EXPECT_EQ(LuaFramework::logDayText(when), "20240131");
    text.clear();
    // 42 + 958 = 1000 ms, which must carry into the seconds and leave 000.
    LuaFramework::appendLogTimeText(text, when + std::chrono::milliseconds(958));  // the next second
    EXPECT_EQ(text, "2024-01-31 14:05:10:000");
}

TEST_F(LogWriteTest, LineFormatAndConsoleSeverityFollowTheLevelText) {
    LogWrite writer(LogOutputWay::ALL);
    writer.write("LuaFramework.Util-Log(): ", "INFO", "LuaManager start 2");
    writer.write("here(): ", "", "");  // empty text: nothing at all
    // The match is exact: "error" in small letters is a plain log. The SYS_ levels are plain too,
    // so a hook that copies console errors isn't set off by its own copies.
    struct Case {
        const char* level;
        engine::LogType console;
    } cases[] = {{"ERROR", engine::LogType::Error},     {"EXCEPT", engine::LogType::Error},
                 {"WARNING", engine::LogType::Warning}, {"SYS_ERROR", engine::LogType::Log},
                 {"SYS_EXCEPT", engine::LogType::Log},  {"DEBUG", engine::LogType::Log},
                 {"error", engine::LogType::Log}};
    for (const auto& c : cases) writer.write("w(): ", c.level, "m");

    auto written = lines(readText(logFile(1)));
    ASSERT_EQ(written.size(), 1 + std::size(cases));
    std::regex format(
        R"(\[INFO\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d\d\d\]\[LuaFramework\.Util-Log\(\): \] LuaManager start 2)");
    EXPECT_TRUE(std::regex_match(written[0], format)) << written[0];
    auto seen = console->entries();
    ASSERT_EQ(seen.size(), 1 + std::size(cases));
    EXPECT_EQ(seen[0].message, written[0]);
    EXPECT_EQ(seen[0].type, engine::LogType::Log);
    // Entry 0 is the INFO line, and the empty text left nothing, so case i stands at i + 1.
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(seen[i + 1].type, cases[i].console) << cases[i].level;
        EXPECT_EQ(written[i + 1].rfind(std::string("[") + cases[i].level + "][", 0), 0u) << written[i + 1];
    }
}

TEST_F(LogWriteTest, OutputWayChoosesConsoleFileOrBoth) {
    {
        LogWrite consoleOnly(LogOutputWay::CONSLE);
        consoleOnly.write("a(): ", "INFO", "to the console");
        EXPECT_FALSE(consoleOnly.isFileOpen());
    }
    EXPECT_FALSE(std::filesystem::exists(logFile(1))) << "no file is made for console output";
    EXPECT_EQ(console->entries().size(), 1u);

    console->clear();
    LogWrite fileOnly(LogOutputWay::FILE);
    fileOnly.write("a(): ", "ERROR", "to the file");
    EXPECT_TRUE(console->entries().empty());
    EXPECT_EQ(lines(readText(logFile(1))).size(), 1u);
}

TEST_F(LogWriteTest, SaveFolderPerPlatformKind) {
    dropEngine();  // each case makes its own engine
    struct Case {
        engine::PlatformKind kind;
        std::string folder;
        bool announced;
    } cases[] = {
        {engine::PlatformKind::Android, folder.save() + "/Log/", false},
        {engine::PlatformKind::Ios, folder.save() + "/Log/", false},
        // The desktop player drops the name "StreamingAssets" from the streaming-assets folder.
        {engine::PlatformKind::Desktop, folder.data() + "//RunResource/Log/", false},
        // Editors keep the last segment of the project folder below the persistent folder.
        {engine::PlatformKind::Editor, folder.save() + "/StreamingAssets/RunResource/Log/", true},
        {engine::PlatformKind::MacosEditor, folder.save() + "/StreamingAssets/RunResource/Log/", true},
    };
    for (const auto& c : cases) {
        engine::Engine e(engineOptions(folder, c.kind));
        // The recorder has to be there before the writer, whose constructor announces the path in
        // editors.
        ConsoleRecord record(e.log());
        LogWrite writer(LogOutputWay::ALL);
        EXPECT_EQ(writer.saveLogDir(), c.folder) << engine::platformKindName(c.kind);
        EXPECT_EQ(writer.currentFilePath(), c.folder + "log_" + today + "_1.log");
        auto seen = record.entries();
        ASSERT_EQ(seen.size(), c.announced ? 1u : 0u) << engine::platformKindName(c.kind);
        if (c.announced) {
            EXPECT_EQ(seen[0].message, "SAVE PATH" + c.folder);
        }
    }
}

TEST_F(LogWriteTest, EditorProjectFolderIsTheOneAboveAssets) {
    dropEngine();
    // With Assets in the path, the two segments Assets/StreamingAssets fall away and MyGame is the
    // last one left.
    std::filesystem::create_directories(folder.root() + "/MyGame/Assets/StreamingAssets");
    auto options = engineOptions(folder, engine::PlatformKind::Editor);
    options.dataFolder = folder.root() + "/MyGame/Assets";
    engine::Engine e(options);
    LogWrite writer(LogOutputWay::CONSLE);
    EXPECT_EQ(writer.saveLogDir(), folder.save() + "/MyGame/RunResource/Log/");
}

TEST_F(LogWriteTest, MaxFileNoIgnoresNamesOutsideThePattern) {
    // Just the first two names count for today, so the highest number is 3. The third counts when
    // its own day is asked for.
    for (const char* name : {"log_DAY_3.log", "log_DAY_2.log", "log_19990101_9.log",  // another day
                             "log_DAY_12",                                            // no dot
                             "log_DAY_7_x.log", "DAY_8.log", "log_x_DAY_9.log",       // not three parts
                             "log_DAY_1x.log", "log_DAY_.log", "log_DAY_-4.log",      // not a number
                             "log_DAY_99999999999.log",                               // too large
                             "log_DAY_5.log.bak"}) {                                  // cut at the last dot
        std::string file = std::regex_replace(std::string(name), std::regex("DAY"), today);
        writeText(logDir() + file, "");
    }
    std::filesystem::create_directories(logDir() + "log_" + today + "_11.log");  // a folder, not a file
    LogWrite writer(LogOutputWay::CONSLE);
    EXPECT_EQ(writer.fileNo(), 3);
    // The result also becomes the writer's current number. Today's files would give 3, but the
    // next call starts from 9, so the order of these two calls matters.
    EXPECT_EQ(writer.getMaxFileNo("19990101"), 9);
    EXPECT_EQ(writer.getMaxFileNo(today), 9) << "never below the current number";
}

// A console writer makes no folder, and a missing folder counts as no files.
TEST_F(LogWriteTest, MaxFileNoWithoutFolderIsOne) {
    LogWrite writer(LogOutputWay::CONSLE);
    EXPECT_FALSE(std::filesystem::exists(logDir()));
    EXPECT_EQ(writer.getMaxFileNo(today), 1);
}

TEST_F(LogWriteTest, ANewRunContinuesTheDaysHighestFileAndRotatesWhenItIsFull) {
    for (int no = 1; no <= 3; ++no) fill(no, 10);
    fill(4, 100);
    {
        LogWrite writer(LogOutputWay::FILE);
        EXPECT_EQ(writer.currentFilePath(), logFile(4));
        writer.write("a(): ", "INFO", "appended");
    }
    std::string text = readText(logFile(4));
    EXPECT_EQ(text.substr(0, 100), std::string(100, 'x')) << "appended, not truncated";
    EXPECT_NE(text.find("] appended\n"), std::string::npos);

    fill(4, kMax);
    LogWrite writer(LogOutputWay::FILE);
    // The constructor takes the highest number even when that file is full. The move to 5 comes
    // with the first line written.
    EXPECT_EQ(writer.fileNo(), 4);
    writer.write("a(): ", "INFO", "first of five");
    EXPECT_EQ(sizeOf(4), kMax);
    EXPECT_EQ(writer.fileNo(), 5);
    EXPECT_NE(readText(logFile(5)).find("] first of five\n"), std::string::npos);
}

// The size is compared before a line is written, without adding the line's length. At kMax - 1 the
// line still goes into file 1 and carries it past the limit, while at kMax it goes into file 2.
TEST_F(LogWriteTest, RotationHappensAtExactlyTheLimit) {
    struct Case {
        int64_t startSize;
        int fileOfTheLine;
    } cases[] = {{kMax - 1, 1}, {kMax, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.startSize);
        // Removes the files of the case before, which would otherwise set the starting number.
        std::filesystem::remove_all(logDir());
        fill(1, c.startSize);
        LogWrite writer(LogOutputWay::FILE);
        writer.write("a(): ", "INFO", "the line");
        EXPECT_EQ(writer.fileNo(), c.fileOfTheLine);
        EXPECT_NE(readText(logFile(c.fileOfTheLine)).find("] the line\n"), std::string::npos);
        if (c.fileOfTheLine == 1) {
            EXPECT_GT(sizeOf(1), kMax) << "one byte short: the line goes in and may pass the limit";
            EXPECT_FALSE(std::filesystem::exists(logFile(2)));
            writer.write("a(): ", "INFO", "next");
            EXPECT_EQ(writer.fileNo(), 2);
        } else {
            EXPECT_EQ(sizeOf(1), kMax) << "the full file is left as it was";
        }
    }
}

// The writer goes by the file's real size and not by a count of its own bytes, which here come to
// a single short line.
TEST_F(LogWriteTest, WhatAnotherWriterAppendsCountsTowardsTheLimit) {
    struct Case {
        int64_t othersBringItTo;
        int fileOfTheLine;
    } cases[] = {{kMax - 1, 1}, {kMax, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.othersBringItTo);
        std::filesystem::remove_all(logDir());
        LogWrite writer(LogOutputWay::FILE);
        writer.write("a(): ", "INFO", "mine");  // this writer's own bytes stay far below the limit
        // Adds just what is missing: if the first line took 60 bytes, the other writer brings kMax
        // - 60.
        appendByOther(1, c.othersBringItTo - sizeOf(1));
        writer.write("a(): ", "INFO", "the line");
        EXPECT_EQ(writer.fileNo(), c.fileOfTheLine);
        EXPECT_NE(readText(logFile(c.fileOfTheLine)).find("] the line\n"), std::string::npos);
        if (c.fileOfTheLine == 2) {
            EXPECT_EQ(sizeOf(1), kMax) << "the full file is left as the other writer made it";
        }
    }
}

TEST_F(LogWriteTest, ASecondWriterThatFillsTheDaysFileMakesTheFirstRotate) {
    LogWrite first(LogOutputWay::FILE);
    LogWrite second(LogOutputWay::FILE);
    ASSERT_EQ(first.currentFilePath(), second.currentFilePath());
    second.write("b(): ", "INFO", "second's line");
    // The time text has a fixed width, so repeating the same call adds exactly this many bytes
    // again.
    int64_t line = sizeOf(1);
    // One line and this padding make kMax - line. The second writer's next line then fills the
    // file exactly, and it stays on file 1 because it looked before writing.
    appendByOther(1, kMax - 2 * line);
    second.write("b(): ", "INFO", "second's line");  // as long as the first: now exactly full
    ASSERT_EQ(sizeOf(1), kMax);
    EXPECT_EQ(second.fileNo(), 1) << "it found the file one line short";

    first.write("a(): ", "INFO", "first's line");
    EXPECT_EQ(first.fileNo(), 2);
    EXPECT_EQ(sizeOf(1), kMax);
    // The second writer finds file 1 full in its turn and joins file 2, adding to the line already
    // there.
    second.write("b(): ", "INFO", "second again");
    EXPECT_EQ(second.fileNo(), 2);
    auto inTheNext = lines(readText(logFile(2)));
    ASSERT_EQ(inTheNext.size(), 2u);
    EXPECT_TRUE(inTheNext[0].ends_with("] first's line"));
    EXPECT_TRUE(inTheNext[1].ends_with("] second again"));
}

TEST_F(LogWriteTest, LinesNestedThroughTheConsoleStayWholeAtAnyDepthAndLength) {
    // Each console write comes back and writes a longer line from inside the one before, deeper
    // than the writer keeps buffers for and longer than it keeps their memory.
    LogWrite writer(LogOutputWay::ALL);
    constexpr int kDepth = 7;
    // Each depth adds 20000 characters, up to 140000 at depth 7, so a buffer shared between levels
    // would show in the text.
    auto text = [](int depth) {
        return "depth " + std::to_string(depth) + " " + std::string(depth * 20000, 'd');
    };
    int depth = 0;
    int hook = engine().log().subscribeThreaded([&](const std::string&, const std::string&, engine::LogType) {
        // Ends the nesting. The counter stays at 7 afterwards, so the later "after" line sets off
        // no new round.
        if (depth == kDepth) return;
        ++depth;
        writer.write("n(): ", "INFO", text(depth));
    });
    writer.write("n(): ", "INFO", text(0));
    writer.write("n(): ", "INFO", "after");
    // The hook refers to locals of this test, while the engine lives on until the fixture goes.
    engine().log().unsubscribe(hook);

    auto written = lines(readText(logFile(1)));
    // Depths 0 to 7 make eight lines, and "after" is the ninth.
    ASSERT_EQ(written.size(), kDepth + 2u);
    for (int d = 0; d <= kDepth; ++d) {
        // The innermost line reaches the file first.
        EXPECT_TRUE(written[static_cast<size_t>(kDepth - d)].ends_with("][n(): ] " + text(d))) << d;
    }
    EXPECT_TRUE(written.back().ends_with("][n(): ] after"));
}

TEST_F(LogWriteTest, CreateOnAnotherDayStartsTodayAtNumberOne) {
    LogWrite writer(LogOutputWay::FILE);
    // The number 7 belongs to the other day and is dropped along with it.
    writer.create("19990101", 7);
    EXPECT_EQ(writer.curDay(), today);
    EXPECT_EQ(writer.fileNo(), 1);
    EXPECT_EQ(writer.currentFilePath(), logFile(1));
    writer.create(today, 3);
    EXPECT_EQ(writer.currentFilePath(), logFile(3)) << "the same day keeps the number asked for";
}

TEST_F(LogWriteTest, AFolderThatCannotBeMadeIsReportedAndTheConsoleGoesOn) {
    dropEngine();
    std::filesystem::remove_all(folder.save());
    // A plain file in the folder's place makes creation fail even for root, whom permissions would
    // not stop.
    writeText(folder.save(), "a file where the persistent folder should be");
    engine::Engine e(engineOptions(folder, engine::PlatformKind::Android));
    ConsoleRecord record(e.log());
    LogWrite writer(LogOutputWay::ALL);
    EXPECT_FALSE(writer.isFileOpen());
    writer.write("a(): ", "INFO", "still on the console");
    auto seen = record.entries();
    // One error from the constructor and one ordinary line: writing without a file doesn't report
    // again.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, engine::LogType::Error);
    // rfind from position 0 can match at the start only, so this tests the prefix. The system's
    // own error text after it is left open.
    EXPECT_EQ(seen[0].message.rfind("message:cannot create the log folder " + folder.save() + "/Log/: ", 0),
              0u)
        << seen[0].message;
    EXPECT_NE(seen[0].message.find(",reason:LuaFramework.LogWrite-create(): "), std::string::npos);
    EXPECT_NE(seen[1].message.find("] still on the console"), std::string::npos);
}

TEST_F(LogWriteTest, AFileThatCannotBeOpenedIsReportedAndFileOutputStaysOff) {
    std::filesystem::create_directories(logDir());
    std::filesystem::permissions(logDir(),
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    // The access test shows whether the missing write permission really holds for this user. If
    // not, the file's name is taken by a folder instead.
    bool enforced = ::access(logDir().c_str(), W_OK) != 0;  // root ignores permissions
    if (!enforced) {
        std::filesystem::permissions(logDir(), std::filesystem::perms::owner_all);
        std::filesystem::create_directories(logFile(1));  // a folder in the file's place fails for anyone
    }
    LogWrite writer(LogOutputWay::ALL);
    EXPECT_FALSE(writer.isFileOpen());
    writer.write("a(): ", "INFO", "console only");
    auto seen = console->entries();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].type, engine::LogType::Error);
    EXPECT_EQ(seen[0].message.rfind("message:cannot open the log file " + logFile(1) + ": ", 0), 0u)
        << seen[0].message;
    EXPECT_NE(seen[1].message.find("] console only"), std::string::npos);

    // Rights are needed again for the new file, and for the cleanup too, as TempFolder restores
    // only its root. In the permission case there is nothing at logFile(1), and remove_all accepts
    // that.
    std::filesystem::permissions(logDir(), std::filesystem::perms::owner_all);
    std::filesystem::remove_all(logFile(1));
    writer.create(today, 1);  // the next create opens it again
    writer.write("a(): ", "INFO", "back in the file");
    EXPECT_NE(readText(logFile(1)).find("] back in the file"), std::string::npos);
}

}  // namespace
}  // namespace shelltest
