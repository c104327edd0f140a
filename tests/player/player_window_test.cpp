// The player in a real window, on a private X server.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "RunPlayer.h"
#include "WindowPixels.h"
#include "XvfbServer.h"
#include "engine/gfx/ImageCodec.h"

namespace {

namespace fs = std::filesystem;
using player::test::PlayerResult;
using player::test::runPlayer;

// Opens the player in a window on an X server that lives as long as the test, and compares what it
// shows or saves with pictures from headless runs. Tests that need a finished run call runPlayer;
// those that must act on a live window start the player in the background, wait for a sign that it
// is ready, change focus or press the close button, and then collect its exit code. Background
// output goes to a log file, which the tests read while the player still runs. Each test has its
// own scratch folder.
class PlayerWindow : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("player-window-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    static std::string data(const char* name) { return std::string(SHELL_BINARY_DIR) + "/data/" + name; }
    std::string path(const char* name) const { return (dir / name).string(); }
    fs::path dir;
};

// Starts the player in the background, its output going to `log`.
pid_t startPlayer(const std::vector<std::string>& args, const std::string& log) {
    // The strings are made before the fork; the child then only points argv at its own copy of
    // them.
    std::vector<std::string> all = {player::test::playerPath()};
    all.insert(all.end(), args.begin(), args.end());
    pid_t pid = fork();
    if (pid == 0) {
        std::vector<char*> argv;
        argv.reserve(all.size() + 1);
        for (auto& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        if (!std::freopen(log.c_str(), "w", stdout)) _exit(126);
        // Standard error shares the open file of standard output, so the two write one after the
        // other instead of over each other.
        dup2(fileno(stdout), 2);
        execv(argv[0], argv.data());
        // 127 means the player could not be started, 126 above that the log could not be opened.
        // Both show up as exit codes in awaitExit.
        _exit(127);
    }
    return pid;
}

// Waits for the player to end by itself; kills it after a generous while. Its exit code, or -1.
int awaitExit(pid_t pid) {
    int status = 0;
    // Polls every 10 ms for up to 10 seconds. The call that finds the child ended also collects it
    // and fills in status.
    for (int i = 0; i < 1000 && waitpid(pid, &status, WNOHANG) == 0; ++i) usleep(10000);
    // If the loop already collected the child, this call returns -1 and not 0, and leaves status
    // as it was. Only a child that still runs gets killed.
    if (waitpid(pid, &status, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string readAll(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Pixels whose colour differs by more than `tolerance` in a channel (alpha aside).
int differing(const engine::Texture& a, const engine::Texture& b, int tolerance = 2) {
    // A different size gives -1, which cannot be mistaken for the 0 of equal pictures.
    if (a.width() != b.width() || a.height() != b.height()) return -1;
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            auto p = a.getPixel(x, y), q = b.getPixel(x, y);
            // The limit itself is allowed: with a tolerance of 2, a channel that is off by 2
            // passes and one that is off by 3 counts. A pixel counts once, however many of its
            // channels differ.
            if (std::abs(p.r - q.r) > tolerance || std::abs(p.g - q.g) > tolerance ||
                std::abs(p.b - q.b) > tolerance)
                ++n;
        }
    }
    return n;
}

int differing(const engine::test::WindowPixels& shown, const engine::Texture& expected, int tolerance = 2) {
    if (shown.width != expected.width() || shown.height != expected.height()) return -1;
    int n = 0;
    for (int y = 0; y < shown.height; ++y) {
        for (int x = 0; x < shown.width; ++x) {
            uint32_t p = shown.at(x, y);
            auto q = expected.getPixel(x, y);
            // The window's pixels are packed with red in bits 16 to 23, green in 8 to 15 and blue
            // in 0 to 7. For example, 0xF59E0B gives 245, 158 and 11.
            int r = static_cast<int>(p >> 16 & 0xFF), g = static_cast<int>(p >> 8 & 0xFF),
                b = static_cast<int>(p & 0xFF);
            if (std::abs(r - q.r) > tolerance || std::abs(g - q.g) > tolerance ||
                std::abs(b - q.b) > tolerance)
                ++n;
        }
    }
    return n;
}

// The example game for 60 frames: its UI over a camera, and at the end of some frames
// (Driver.startScreenShot) pictures of its world plain and under the radial and the camera blur,
// image effects that read the camera's target; the last frame through --screenshot. In a window,
// drawn straight into it through either GL path, every picture equals the headless one.
TEST_F(PlayerWindow, TheExampleGameInAWindowTakesTheHeadlessScreenshots) {
    engine::test::XvfbServer server;
    // The name keeps the runs apart: "native" gets the persistent folder native and the screenshot
    // native.png beside it.
    auto play = [&](const std::string& name, bool headless) {
        return runPlayer({"--data", data("game"), "--frames", "60", "--manual-clock", "--size", "640x360",
                          "--persistent", path(name.c_str()), "--screenshot", path((name + ".png").c_str())},
                         headless);
    };
    PlayerResult headless = play("headless", true);
    ASSERT_EQ(headless.exitCode, 0) << headless.output;
    EXPECT_NE(headless.output.find("headless"), std::string::npos) << "--headless wins over the display";
    // Endings to add to a run's path. ".png" leads to the screenshot next to the run's folder, the
    // others to pictures the game wrote inside it.
    const std::string pictures[] = {".png", "/world.png", "/radial-blur.png", "/camera-blur.png"};

    const struct {
        const char* name;
        const char* forceEgl;  // SDL_VIDEO_X11_FORCE_EGL, which outranks the window's own choice
        const char* logged;
    } windows[] = {{"native", nullptr, "in a window ("}, {"egl", "1", "in a window (EGL, "}};
    for (const auto& w : windows) {
        SCOPED_TRACE(w.name);
        // The player inherits the environment, so the variable is set just for this run. It is
        // removed before the first assertion that could leave the test.
        if (w.forceEgl) setenv("SDL_VIDEO_X11_FORCE_EGL", w.forceEgl, 1);
        PlayerResult windowed = play(w.name, false);
        unsetenv("SDL_VIDEO_X11_FORCE_EGL");
        ASSERT_EQ(windowed.exitCode, 0) << windowed.output;
        EXPECT_NE(windowed.output.find(w.logged), std::string::npos) << windowed.output;
        EXPECT_NE(windowed.output.find("the frame drawn straight into the window"), std::string::npos)
            << windowed.output;
        EXPECT_NE(windowed.output.find("Game: Start on Driver"), std::string::npos) << windowed.output;
        for (const std::string& picture : pictures) {
            SCOPED_TRACE(picture);
            auto a = engine::ImageCodec::readFile(path("headless") + picture);
            auto b = engine::ImageCodec::readFile(path(w.name) + picture);
            ASSERT_TRUE(a && b);
            // This has to stop the test on a mismatch: a size that differs gives -1, and the
            // comparison below would then read b with a's pixel count.
            ASSERT_EQ(differing(*a, *b, 0), 0);
            EXPECT_TRUE(
                std::equal(a->data(), a->data() + static_cast<size_t>(a->width()) * a->height(), b->data()))
                << "alpha too";
        }
    }
}

TEST_F(PlayerWindow, TheWindowShowsTheFrameAndItsCloseButtonQuits) {
    engine::test::XvfbServer server;
    // The reference is frame 10, while the window may show any frame. That works because this
    // scene looks the same from one frame to the next.
    PlayerResult reference =
        runPlayer({"--data", data("hello"), "--persistent", path("p1"), "--frames", "10", "--manual-clock",
                   "--size", "320x180", "--screenshot", path("headless.png")});
    ASSERT_EQ(reference.exitCode, 0) << reference.output;
    auto expected = engine::ImageCodec::readFile(path("headless.png"));
    ASSERT_TRUE(expected);

    // Runs until its window is closed.
    const std::string shot = path("window.png");
    pid_t pid = startPlayer(
        {"--data", data("hello"), "--persistent", path("p2"), "--size", "320x180", "--screenshot", shot},
        path("player.log"));
    ASSERT_GT(pid, 0);
    // The window shows the game once it has booted: look until it does, for a generous while.
    int lastDifference = -2;
    // Looks every 20 ms, for at least 20 seconds in all, and stops at the first match.
    for (int i = 0; i < 1000 && lastDifference != 0; ++i) {
        usleep(20000);
        engine::test::WindowPixels shown = engine::test::readNamedWindowPixels("shellplayer");
        // An empty result means there is nothing to read yet, so the last known difference is
        // kept.
        if (!shown.rgb.empty()) lastDifference = differing(shown, *expected);
    }
    EXPECT_EQ(lastDifference, 0)
        << "pixels of the window unlike the headless frame (-1: other size, -2: no window)\n"
        << readAll(path("player.log"));

    EXPECT_TRUE(engine::test::closeNamedWindow("shellplayer"));
    ASSERT_EQ(awaitExit(pid), 0) << "the close button is a normal stop\n" << readAll(path("player.log"));
    auto written = engine::ImageCodec::readFile(shot);
    ASSERT_TRUE(written) << "a closed window is a normal stop: the screenshot is written";
    // The saved picture must match too, not just what was seen on the screen.
    EXPECT_EQ(differing(*written, *expected), 0);
}

TEST_F(PlayerWindow, TheGamePausesWhenTheWindowLosesTheFocusAndResumesWhenItComesBack) {
    engine::test::XvfbServer server;
    pid_t pid = startPlayer({"--data", data("game"), "--persistent", path("p"), "--size", "320x180"},
                            path("game.log"));
    ASSERT_GT(pid, 0);
    // Waits up to about 10 seconds for a line in the log. The whole file is read each time, so a
    // line written before the call is found as well.
    auto logged = [&](const char* line) {
        for (int i = 0; i < 1000; ++i) {
            if (readAll(path("game.log")).find(line) != std::string::npos) return true;
            usleep(10000);
        }
        return false;
    };
    // The game's pause channel logs each change.
    ASSERT_TRUE(logged("Game: Start on Driver")) << readAll(path("game.log"));
    // The focus is given first so that taking it away is a real change, whatever the window had
    // when it opened.
    EXPECT_TRUE(engine::test::focusNamedWindow("shellplayer", true));
    EXPECT_TRUE(engine::test::focusNamedWindow("shellplayer", false));
    EXPECT_TRUE(logged("Game: paused")) << readAll(path("game.log"));
    EXPECT_TRUE(engine::test::focusNamedWindow("shellplayer", true));
    EXPECT_TRUE(logged("Game: resumed")) << readAll(path("game.log"));
    EXPECT_TRUE(engine::test::closeNamedWindow("shellplayer"));
    EXPECT_EQ(awaitExit(pid), 0);
}

TEST_F(PlayerWindow, AWindowThatCannotOpenIsOneLineAndExitOne) {
    engine::test::XvfbServer server;  // the test desktop (no session bus...), but
    setenv("DISPLAY", ":59999", 1);   // named and not there: beyond the numbers test servers take
    PlayerResult r = runPlayer({"--data", data("hello"), "--persistent", path("p"), "--frames", "3"}, false);
    // Put back before the checks, so the server's own display is named again however they turn
    // out.
    setenv("DISPLAY", server.display().c_str(), 1);
    EXPECT_EQ(r.exitCode, 1) << r.output;
    // Searching backwards from position 0 can match only at the start, so nothing may be printed
    // before the error.
    EXPECT_EQ(r.output.rfind("shellplayer: cannot open the window: ", 0), 0u) << r.output;
    // The first newline must also be the last character. Empty output would slip through here, but
    // the check above already rules it out.
    EXPECT_EQ(r.output.find('\n'), r.output.size() - 1) << "one line: " << r.output;
}

}  // namespace
