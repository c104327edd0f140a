// Runs the real shellplayer binary on the built example data folder.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "RunPlayer.h"
#include "engine/gfx/ImageCodec.h"

namespace {

namespace fs = std::filesystem;
using player::test::PlayerResult;
using player::test::quote;
using player::test::runPlayer;

// Runs the built player to its end on example or hand-made data folders, then judges it by its
// exit code, its combined output and the files it leaves behind. Tests that look at pictures ask
// for a screenshot and probe chosen pixels of it; the others search the output for messages. Each
// test has its own scratch folder, which holds the persistent folder "p" and whatever data the
// test builds or damages, so the shared example data is left as it was. The folder is removed
// after the test.
class PlayerRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("player-run-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::string hello() const { return std::string(SHELL_BINARY_DIR) + "/data/hello"; }
    fs::path dir;
};

TEST_F(PlayerRun, HelloShowsItsImageAndLabel) {
    std::string shot = (dir / "a.png").string();
    PlayerResult r = runPlayer({"--data", hello(), "--persistent", (dir / "p").string(), "--frames", "30",
                                "--manual-clock", "--size", "1280x720", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto png = engine::ImageCodec::readFile(shot);
    ASSERT_EQ(png->width(), 1280);
    ASSERT_EQ(png->height(), 720);

    // The badge sits in the middle of the screen: amber fill, white ring.
    engine::Color32 centre = png->getPixel(640, 360);
    EXPECT_EQ(centre, (engine::Color32{0xF5, 0x9E, 0x0B, 255}));
    // The background gradient runs from dark blue at the top to light blue at the bottom.
    engine::Color32 top = png->getPixel(10, 700 - 690), bottom = png->getPixel(10, 715);
    // Adding 1 makes this "not greater than": equal blues pass.
    EXPECT_LT(top.b, bottom.b + 1);
    EXPECT_GT(bottom.g, top.g + 60);
    // The white label is drawn in its rectangle at the top-left.
    int white = 0;
    // The area is 576 by 60, or 34560 pixels. Asking for just over 200 near-white ones proves that
    // text was drawn without tying the test to exact glyph shapes.
    for (int y = 24; y < 84; ++y)
        for (int x = 24; x < 600; ++x) {
            auto p = png->getPixel(x, y);
            if (p.r > 240 && p.g > 240 && p.b > 240) ++white;
        }
    EXPECT_GT(white, 200);

    std::ifstream log(dir / "p" / "Player.log");
    EXPECT_TRUE(log.good()) << "the engine log goes to Player.log in the persistent folder";
    // The warning for a missing package contains these words, so their absence shows that it was
    // not printed.
    EXPECT_EQ(r.output.find("built-in shaders"), std::string::npos) << "the package beside the player loaded";
}

TEST_F(PlayerRun, WithoutItsBuiltinShadersThePlayerWarnsOnceAndRuns) {
    // A copy of the player in a folder of its own, without the package that ships beside it.
    fs::copy_file(std::string(SHELL_BINARY_DIR) + "/player/shellplayer", dir / "shellplayer");
    using player::test::quote;
    // The command is put together by hand because the copy must run. The closing 2>&1 sends
    // warnings on standard error into the pipe too.
    std::string cmd = quote((dir / "shellplayer").string()) + " --data " + quote(hello()) + " --persistent " +
                      quote((dir / "p").string()) + " --frames 2 --manual-clock --size 64x64 --headless 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    std::string out;
    char buf[4096];
    while (size_t n = fread(buf, 1, sizeof buf, pipe)) out.append(buf, n);
    int status = pclose(pipe);
    // The status is in the form that wait gives. An end other than a normal exit becomes -1, which
    // can never equal the expected 0.
    EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0) << out;
    size_t first = out.find("the built-in shaders are missing");
    ASSERT_NE(first, std::string::npos) << out;
    // Searching from the warning's start makes sure the package is named in or after the warning,
    // not somewhere before it.
    EXPECT_NE(out.find("BuiltinShaders.pak", first), std::string::npos) << out;
    // Starting one character past the first match finds a second warning if there is one.
    EXPECT_EQ(out.find("the built-in shaders are missing", first + 1), std::string::npos) << "one warning";
}

TEST_F(PlayerRun, FatalStartErrorsExitWithOneLine) {
    fs::create_directories(dir / "empty");
    fs::create_directories(dir / "damaged" / "StreamingAssets");
    {
        std::ifstream in(hello() + "/StreamingAssets/start.u", std::ios::binary);
        std::stringstream bytes;
        bytes << in.rdbuf();
        // Keeps the first half, rounded down: 1001 bytes would leave 500. The file exists and
        // begins properly but breaks off early.
        std::string half = bytes.str().substr(0, bytes.str().size() / 2);
        std::ofstream(dir / "damaged" / "StreamingAssets" / "start.u", std::ios::binary) << half;
    }
    struct Case {
        std::vector<std::string> args;
        // Text that must appear in the final message. For example, a run of 3 frames that is asked
        // to capture frame 9 must name both numbers.
        std::string mentions;
    } cases[] = {
        {{"--data", (dir / "nowhere").string()}, "does not exist"},
        {{"--data", hello(), "--platform", "windows"}, "unknown --platform"},
        {{"--data", hello(), "--size", "big"}, "bad --size"},
        {{"--data", hello(), "--scene", "Nowhere"}, "unknown --scene 'Nowhere'"},
        {{"--data", (dir / "damaged").string(), "--frames", "2"}, "start.u"},
        {{"--data", hello(), "--frames", "3", "--capture-frame", "9", (dir / "never.json").string()},
         "the frame capture of frame 9 was not taken: the run ended after frame 3"},
        {{"--data", hello(), "--frames", "3", "--capture-frame", "2",
          (dir / "no-folder" / "f.json").string()},
         "cannot write the frame capture"},
        // The client's boot, with no game to start: it stops for good.
        {{"--data", (dir / "empty").string(), "--frames", "5"},
         "the boot stopped: the script runtime failed"},
    };
    for (const auto& c : cases) {
        auto args = c.args;
        // Added to every case, so that a log or other saved data lands in the scratch folder even
        // when the start fails.
        args.insert(args.end(), {"--persistent", (dir / "p").string(), "--manual-clock"});
        PlayerResult r = runPlayer(args);
        EXPECT_EQ(r.exitCode, 1) << r.output;
        // Cuts the output down to what follows the last "shellplayer:" prefix. Without a prefix
        // the whole output is kept, so a failure still shows everything.
        std::string last = r.output.substr(
            r.output.rfind("shellplayer:") == std::string::npos ? 0 : r.output.rfind("shellplayer:"));
        EXPECT_NE(last.find(c.mentions), std::string::npos) << r.output;
        // Exactly one newline means that the message is a single line and that nothing was printed
        // after it.
        EXPECT_EQ(std::count(last.begin(), last.end(), '\n'), 1) << last;
    }
}

TEST_F(PlayerRun, AFrameWithoutCamerasIsCapturedEmpty) {
    std::string file = (dir / "frame.json").string();
    // The capture is asked for at frame 2 of 4, so the run does not end before it is taken.
    PlayerResult r = runPlayer({"--data", hello(), "--persistent", (dir / "p").string(), "--frames", "4",
                                "--manual-clock", "--size", "64x64", "--capture-frame", "2", file});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    // Both searches match the file's spacing as well as its content, so a change in how the
    // capture is laid out also fails here.
    EXPECT_NE(text.str().find("\"frame\": 2,"), std::string::npos) << text.str();
    EXPECT_NE(text.str().find("\"cameras\": []"), std::string::npos) << text.str();
}

TEST_F(PlayerRun, TheDownloadTestSceneShowsItsThreeButtons) {
    std::string shot = (dir / "d.png").string();
    PlayerResult r =
        runPlayer({"--data", hello(), "--persistent", (dir / "p").string(), "--frames", "3", "--manual-clock",
                   "--size", "640x360", "--scene", "DownloadTest", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    auto png = engine::ImageCodec::readFile(shot);
    // Each button's box differs from the background at its middle-left edge area; between them it does not.
    auto lit = [&](int y) {
        int n = 0;
        for (int x = 20; x < 260; ++x) n += png->getPixel(x, y) != png->getPixel(600, 340);
        return n;
    };
    // The three rows are 70 apart, one through each button. More than 100 of the 240 pixels must
    // stand out there.
    for (int y : {45, 115, 185}) EXPECT_GT(lit(y), 100) << "button at y " << y;
    // Row 80 lies between the first two buttons. Zero demands that the background there has
    // exactly the sample's colour.
    EXPECT_EQ(lit(80), 0);
}

TEST_F(PlayerRun, ADataFolderWithoutAStartPackageBootsTheClient) {
    // The least of a game: the binding layer's start-up script and a Game.lua.
    fs::create_directories(dir / "least" / "LuaFramework" / "ScriptLayer");
    fs::create_directories(dir / "least" / "StreamingAssets" / "gamelua");
    fs::copy_file(std::string(SHELL_SOURCE_DIR) + "/engine/script/lua/ScriptStartup.lua",
                  dir / "least" / "LuaFramework" / "ScriptLayer" / "ScriptStartup.lua");
    // Start prints a line of its own, so finding that line later proves that the game's script
    // really ran and was not merely loaded.
    std::ofstream(dir / "least" / "StreamingAssets" / "gamelua" / "Game.lua")
        << "function Start() print('least started') end\n";
    PlayerResult r = runPlayer({"--data", (dir / "least").string(), "--persistent", (dir / "p").string(),
                                "--frames", "2", "--manual-clock", "--size", "2800x1080"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    // The boot prints the screen's width and height, which have to be those given with --size.
    EXPECT_NE(r.output.find("屏幕宽高:2800*1080"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("~~~~~~~~~initLua~~~~~~~"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("least started"), std::string::npos) << r.output;
}

TEST_F(PlayerRun, ADamagedLoadingBackgroundLetsTheBootGoOn) {
    // Works on a full copy, since the damage below would otherwise spoil the data that other tests
    // read.
    fs::copy(std::string(SHELL_BINARY_DIR) + "/data/game", dir / "game", fs::copy_options::recursive);
    const fs::path background = dir / "game" / "StreamingAssets" / "outpic$loadingbg.jpg.u";
    std::string bytes;
    {
        std::ifstream in(background, std::ios::binary);
        std::stringstream all;
        all << in.rdbuf();
        bytes = all.str();
    }
    // An XOR with a mask that is not zero always changes the byte, whatever it was, and the file
    // keeps its length.
    bytes[bytes.size() / 2] ^= 0x5a;  // inside the texture: its entry fails its check
    std::ofstream(background, std::ios::binary | std::ios::trunc) << bytes;

    PlayerResult r = runPlayer({"--data", (dir / "game").string(), "--persistent", (dir / "p").string(),
                                "--frames", "10", "--manual-clock", "--size", "640x360"});
    EXPECT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("the loading background cannot be read"), std::string::npos) << r.output;
    EXPECT_NE(r.output.find("Game: Start on Driver"), std::string::npos) << "the game started: " << r.output;
    // Fatal errors are printed with this prefix, so the damaged picture must not have led to one.
    EXPECT_EQ(r.output.find("shellplayer:"), std::string::npos) << r.output;
}

TEST_F(PlayerRun, TheBootShowsTheLoadingBackgroundScaledToTheScreen) {
    // The background's outermost columns carry a coloured band: scaled by 1.00513 on a
    // 2800x1080 screen, the bands sit exactly at the screen's edges.
    std::string shot = (dir / "b.png").string();
    PlayerResult r = runPlayer({"--data", std::string(SHELL_BINARY_DIR) + "/data/game", "--persistent",
                                (dir / "p").string(), "--frames", "5", "--manual-clock", "--size",
                                "2800x1080", "--screenshot", shot});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("屏幕宽高:2800*1080"), std::string::npos);
    auto png = engine::ImageCodec::readFile(shot);
    // With the tolerance below, a red of 0xF4, which is 244, is accepted from 221 upwards.
    const engine::Color32 band{0xF4, 0x3F, 0x5E, 255};
    // Scaling can blend neighbouring columns, so each channel may be off by up to 23. Alpha is not
    // compared.
    auto near = [](engine::Color32 a, engine::Color32 b) {
        return std::abs(a.r - b.r) < 24 && std::abs(a.g - b.g) < 24 && std::abs(a.b - b.b) < 24;
    };
    EXPECT_TRUE(near(png->getPixel(2, 540), band));
    // Column 2797 mirrors column 2: each has two columns between it and its edge of the 2800 wide
    // screen.
    EXPECT_TRUE(near(png->getPixel(2797, 540), band));
    // Column 60 is already past the band. Without this check, a screen filled with the band's
    // colour would pass.
    EXPECT_FALSE(near(png->getPixel(60, 540), band));
}

TEST_F(PlayerRun, SigintStopsCleanly) {
    std::string cmd = std::string(SHELL_BINARY_DIR) + "/player/shellplayer";
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::string data = hello(), persistent = (dir / "p").string();
        // No --frames is given, so nothing but the signal is meant to end this run.
        execl(cmd.c_str(), cmd.c_str(), "--data", data.c_str(), "--persistent", persistent.c_str(),
              "--headless", nullptr);
        // Reached only if the player could not be started. _exit leaves the child at once, without
        // running the test program's own exit handlers a second time.
        _exit(127);
    }
    // Wait until the player has made its log, then interrupt it.
    for (int i = 0; i < 500 && !fs::exists(dir / "p" / "Player.log"); ++i) usleep(10000);
    // The log appears early in the start, so this gives the player another 200 ms to get going
    // before the interrupt.
    usleep(200000);
    kill(pid, SIGINT);
    int status = 0;
    waitpid(pid, &status, 0);
    // A player killed by the signal's default action would fail here. Passing means that it caught
    // SIGINT and left by itself.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
