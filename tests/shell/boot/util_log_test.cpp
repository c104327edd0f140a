/*
 * Follows Util's three log calls to their destination. Without a GameLog::instance they reach the
 * engine console with the matching type; with one, they become records in the day's log file,
 * which is read back and split by a regular expression.
 */
#include <gtest/gtest.h>

#include <regex>

#include "BootFixture.h"
#include "shell/log/LogClock.h"

namespace shelltest {
namespace {

using LuaFramework::GameLog;
using LuaFramework::LogOutputWay;
using LuaFramework::Util;

class UtilLogTest : public BootTest {};

TEST_F(UtilLogTest, WithoutAGameLogTheTextGoesToTheEngineConsole) {
    Util::Log("==== sdkVer=,version=1.0");
    Util::LogWarning("警告");
    Util::LogError("错误");
    auto seen = console->entries();
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].type, engine::LogType::Log);
    EXPECT_EQ(seen[0].message, "==== sdkVer=,version=1.0");
    EXPECT_EQ(seen[1].type, engine::LogType::Warning);
    EXPECT_EQ(seen[1].message, "警告");
    EXPECT_EQ(seen[2].type, engine::LogType::Error);
    EXPECT_EQ(seen[2].message, "错误");
}

TEST_F(UtilLogTest, WithTheProcessWideGameLogTheLinesNameUtil) {
    useEngine(engine::PlatformKind::Android);
    GameLog::instance = std::make_unique<GameLog>(LogOutputWay::ALL);
    Util::Log("解包lua文件:a>>b");
    Util::LogWarning("w");
    Util::LogError("e");

    std::string file = readText(folder.save() + "/Log/log_" + LuaFramework::logDayText() + "_1.log");
    // The groups are level, source and text. Milliseconds follow a colon, not a dot.
    std::regex line(R"(\[(\w+)\]\[\d{4}-\d\d-\d\d \d\d:\d\d:\d\d:\d\d\d\]\[([^\]]*)\] ([^\n]*)\n)");
    std::vector<std::string> found;
    for (std::sregex_iterator it(file.begin(), file.end(), line), end; it != end; ++it) {
        found.push_back((*it)[1].str() + "|" + (*it)[2].str() + "|" + (*it)[3].str());
    }
    // Three calls make four records, because LogError leads to a SYS_ERROR record ahead of its own
    // ERROR line. Only the level of that extra record is compared.
    ASSERT_EQ(found.size(), 4u) << file;
    EXPECT_EQ(found[0], "INFO|LuaFramework.Util-Log(): |解包lua文件:a>>b");
    EXPECT_EQ(found[1], "WARNING|LuaFramework.Util-LogWarning(): |w");
    EXPECT_EQ(found[2].substr(0, found[2].find('|')), "SYS_ERROR");
    EXPECT_EQ(found[3], "ERROR|LuaFramework.Util-LogError(): |e");
}

}  // namespace
}  // namespace shelltest
