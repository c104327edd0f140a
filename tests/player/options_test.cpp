/*
 * Checks how a command line becomes either a PlayerOptions or an error text, the two outcomes
 * these tests look for in the variant that parsePlayerOptions returns. Each test first finds out
 * which alternative it got and only then reads it. The data paths are real ones under a temporary
 * folder, because a data folder that does not exist is itself an error. Between them the tests
 * cover explicit values, defaults, refused input, and the modes that change what is required or
 * switched on.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "player/PlayerOptions.h"

namespace player {
namespace {

// The process id keeps test processes running at the same time apart. Within one process every
// call gives the same folder, and create_directories accepts one that already exists, so a test
// must not expect it to be empty.
std::string tempFolder() {
    auto dir = std::filesystem::temp_directory_path() / ("player-options-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    return dir.string();
}

TEST(PlayerOptions, ParsesTheWholeCommandLine) {
    std::string data = tempFolder();
    auto parsed =
        parsePlayerOptions({"--data", data, "--platform", "ios", "--persistent", "/p", "--size", "2800x1080",
                            "--frames", "5", "--manual-clock", "--screenshot", "/tmp/x.png", "--headless",
                            "--scene", "DownloadTest", "--capture-frame", "12", "/tmp/frame.json"});
    // The error text is read only when the assertion fails, which is when the variant holds the
    // string. ASSERT rather than EXPECT, since the std::get below would throw on the wrong
    // alternative.
    ASSERT_TRUE(std::holds_alternative<PlayerOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& o = std::get<PlayerOptions>(parsed);
    EXPECT_EQ(o.dataFolder, data);
    EXPECT_EQ(o.platform, engine::PlatformKind::Ios);
    EXPECT_EQ(o.persistentFolder, "/p");
    EXPECT_EQ(o.width, 2800);
    EXPECT_EQ(o.height, 1080);
    EXPECT_EQ(o.frames, 5);
    EXPECT_TRUE(o.manualClock);
    EXPECT_EQ(o.screenshot, "/tmp/x.png");
    EXPECT_EQ(o.scene, "DownloadTest");
    EXPECT_TRUE(o.headless);
    EXPECT_EQ(o.captureFrame, 12);
    EXPECT_EQ(o.captureFile, "/tmp/frame.json");
}

TEST(PlayerOptions, DefaultsApply) {
    auto parsed = parsePlayerOptions({"--data", tempFolder()});
    ASSERT_TRUE(std::holds_alternative<PlayerOptions>(parsed));
    const auto& o = std::get<PlayerOptions>(parsed);
    EXPECT_EQ(o.platform, engine::PlatformKind::Desktop);
    EXPECT_EQ(o.width, 1920);
    EXPECT_EQ(o.height, 1080);
    // An option left out stays an empty optional, so it differs from any number given.
    EXPECT_FALSE(o.frames.has_value());
    EXPECT_FALSE(o.persistentFolder.empty());
    EXPECT_EQ(o.scene, "");
    EXPECT_FALSE(o.headless) << "a window when there is a display";
    EXPECT_FALSE(o.captureFrame.has_value());
}

TEST(PlayerOptions, BadInputGivesOneClearLine) {
    std::string data = tempFolder();
    std::string file = data + "/game.apk";
    // The temporary stream closes at the end of the statement, so the file is complete before it
    // is parsed.
    std::ofstream(file) << "zip";
    // The text in mentions need only be part of the error: "bad --size" matches whatever value is
    // quoted after it.
    struct Case {
        std::vector<std::string> args;
        std::string mentions;
    } cases[] = {
        {{}, "--data is required"},
        {{"--data", data + "/missing"}, "does not exist"},
        {{"--data", data, "--platform", "windows"}, "unknown --platform 'windows'"},
        {{"--data", data, "--size", "1920"}, "bad --size '1920'"},
        {{"--data", data, "--size", "0x10"}, "bad --size"},
        {{"--data", data, "--size", "12x-3"}, "bad --size"},
        {{"--data", data, "--frames", "ten"}, "bad --frames"},
        {{"--data", data, "--frames"}, "--frames needs a value"},
        {{"--data", data, "--bogus"}, "unknown argument '--bogus'"},
        {{"--data", data, "--scene"}, "--scene needs a value"},
        {{"--data", data, "--platform", "android"}, "not an application package file"},
        {{"--data", data, "--test", data + "/missing.lua"},
         "test script '" + data + "/missing.lua' does not exist"},
        {{"--data", data, "--report", data + "/r.xml"}, "--report needs --test"},
        {{"--data", data, "--test"}, "--test needs a value"},
        {{"--platform", "ios", "--frames", "3"}, "--data is required"},
        {{"--data", data, "--capture-frame", "3"}, "--capture-frame needs a frame number and a file"},
        {{"--data", data, "--capture-frame", "0", "f.json"}, "bad --capture-frame '0'"},
        {{"--data", data, "--capture-frame", "x", "f.json"}, "bad --capture-frame 'x'"},
    };
    for (const auto& c : cases) {
        auto parsed = parsePlayerOptions(c.args);
        ASSERT_TRUE(std::holds_alternative<std::string>(parsed)) << c.mentions;
        const auto& error = std::get<std::string>(parsed);
        EXPECT_NE(error.find(c.mentions), std::string::npos) << error;
        EXPECT_EQ(error.find('\n'), std::string::npos);
    }
    // The counterpart of the refused android case above: the same platform takes a file where it
    // refused the folder. The file holds just "zip", so parsing does not check that it is a real
    // package.
    EXPECT_TRUE(
        std::holds_alternative<PlayerOptions>(parsePlayerOptions({"--data", file, "--platform", "android"})));
}

TEST(PlayerOptions, AGameTestRunsHeadlessOnTheManualClock) {
    std::string data = tempFolder();
    std::string script = data + "/test.lua";
    std::ofstream(script) << "Engine.Test.check('x', true)";
    // Neither --headless nor --manual-clock is passed; --test alone must turn both on. The test
    // does not create the report's "out" folder.
    auto parsed = parsePlayerOptions({"--data", data, "--test", script, "--report", data + "/out/r.xml"});
    ASSERT_TRUE(std::holds_alternative<PlayerOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& o = std::get<PlayerOptions>(parsed);
    EXPECT_EQ(o.testScript, script);
    EXPECT_EQ(o.report, data + "/out/r.xml");
    EXPECT_TRUE(o.headless);
    EXPECT_TRUE(o.manualClock);
}

TEST(PlayerOptions, TheApiDumpNeedsNoGame) {
    // Without --dump-api these arguments would fail, as --data is otherwise required.
    auto parsed = parsePlayerOptions({"--platform", "android", "--dump-api", "/tmp/api.json"});
    ASSERT_TRUE(std::holds_alternative<PlayerOptions>(parsed)) << std::get<std::string>(parsed);
    const auto& o = std::get<PlayerOptions>(parsed);
    EXPECT_EQ(o.dumpApi, "/tmp/api.json");
    EXPECT_EQ(o.platform, engine::PlatformKind::Android);
    EXPECT_FALSE(o.persistentFolder.empty());
}

}  // namespace
}  // namespace player
