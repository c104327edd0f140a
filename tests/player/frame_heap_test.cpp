// The example game's steady frames, run by the player in this process, make no heap blocks in
// our code. Every block of the main thread is recorded with its call stack during frames after
// the game has settled, and each is put down to the first function of ours that asked for it.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "player/Player.h"
#include "player/PlayerOptions.h"
#include "tests/support/HeapSites.h"
#include "tests/support/Loopback.h"

namespace {

namespace fs = std::filesystem;
using engine::test::HeapReport;
using engine::test::HeapSites;

// The game's start is over by then: the loading view, its photographs and both blurs.
constexpr int64_t kWarmUpFrames = 150;
constexpr int64_t kCountedFrames = 90;

TEST(ExampleGameFrames, SteadyFramesMakeNoHeapBlocksInOurCode) {
    if (!HeapSites::available()) {
        GTEST_SKIP() << "sanitizer builds bring their own allocator, so heap blocks cannot be watched";
    }
    const fs::path dir = fs::temp_directory_path() / ("frame-heap-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path previous = fs::current_path();
    fs::current_path(dir);  // the desktop player reads its config.xml from here
    // Playing offline: the game's server port refuses connects.
    uint16_t port = 0;
    const int refusing = engine::test::bindLoopback(port, -1);
    ::setenv("SHELL_GAME_SERVER", ("127.0.0.1:" + std::to_string(port)).c_str(), 1);
    ::unsetenv("SHELL_RES_SERVER");

    auto parsed = player::parsePlayerOptions({"--data", std::string(SHELL_BINARY_DIR) + "/data/game",
                                              "--persistent", (dir / "save").string(), "--size", "640x360",
                                              "--manual-clock", "--headless", "--frames",
                                              std::to_string(kWarmUpFrames + kCountedFrames + 1)});
    ASSERT_TRUE(std::holds_alternative<player::PlayerOptions>(parsed)) << std::get<std::string>(parsed);
    player::Player game(std::get<player::PlayerOptions>(parsed));
    game.watchFrames([](int64_t frame) {
        if (frame == kWarmUpFrames) HeapSites::start();
        if (frame == kWarmUpFrames + kCountedFrames) HeapSites::stop();
    });
    const int exitCode = game.run();
    HeapSites::stop();
    ::close(refusing);
    fs::current_path(previous);
    fs::remove_all(dir);
    ASSERT_EQ(exitCode, 0);

    const HeapReport report = HeapSites::report();
    EXPECT_GT(report.blocks, 0u) << "the recorder saw nothing: is the allocator watched?";
    EXPECT_EQ(report.unrecorded, 0u);
    EXPECT_EQ(report.ours, 0u) << "heap blocks in " << kCountedFrames
                               << " steady frames, by where our code asked for them:\n"
                               << HeapReport::describe(report.sites);
    std::printf("blocks in %lld steady frames: %llu in all, %llu ours, %llu foreign, %llu unplaced\n",
                static_cast<long long>(kCountedFrames), static_cast<unsigned long long>(report.blocks),
                static_cast<unsigned long long>(report.ours), static_cast<unsigned long long>(report.foreign),
                static_cast<unsigned long long>(report.unplaced));
}

}  // namespace
