// The real player and the terminal it is started from.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <thread>

#include "RunPlayer.h"
#include "tests/support/PtyProcess.h"

namespace {

namespace fs = std::filesystem;
using testsupport::PtyProcess;

// Starts the real player as a child process and checks how it treats its standard streams: the
// terminal's settings come back after each way of stopping, the terminal gets no title when the
// output goes to a file, and a silent input never holds the player up. Process id and test name go
// into the scratch folder's name, so tests running side by side do not share one. The common
// command line begins with the player's path, which serves as argv[0], and ends with the test's
// own options.
class PlayerConsole : public ::testing::Test {
protected:
    void SetUp() override {
        dir = fs::temp_directory_path() / ("player-console-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }
    std::vector<std::string> playerArgs(std::vector<std::string> more) const {
        std::vector<std::string> args = {player::test::playerPath(),
                                         "--data",
                                         std::string(SHELL_BINARY_DIR) + "/data/game",
                                         "--persistent",
                                         (dir / "p").string(),
                                         "--headless",
                                         "--size",
                                         "320x180"};
        args.insert(args.end(), more.begin(), more.end());
        return args;
    }
    fs::path dir;
};

TEST_F(PlayerConsole, TheTerminalHasItsSettingsBackHoweverThePlayerStops) {
    const struct {
        const char* name;
        std::vector<std::string> args;
        // Runs once the player's console is up. The case with a frame count needs no action,
        // because that player ends by itself.
        std::function<void(PtyProcess&)> stop;
    } cases[] = {
        {"its frames are done", {"--frames", "60"}, [](PtyProcess&) {}},
        {"Ctrl-C on the terminal", {}, [](PtyProcess& p) { p.type("\x03"); }},
        {"SIGINT from elsewhere", {}, [](PtyProcess& p) { kill(p.pid(), SIGINT); }},
        {"SIGTERM from elsewhere", {}, [](PtyProcess& p) { kill(p.pid(), SIGTERM); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        PtyProcess player(playerArgs(c.args));
        ASSERT_TRUE(player.started());
        // Typing or signalling before this message could reach a player that has not yet touched
        // the terminal, and then the check of the restored settings would prove nothing.
        ASSERT_TRUE(player.waitFor("Console Started")) << player.output();
        // There is no newline, so the stop arrives while an unfinished line is still pending.
        player.type("half a line");
        c.stop(player);
        const int status = player.wait(60000);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.output();
        EXPECT_TRUE(player.settingsAsAtStart());
        // ESC ] 0 ; text BEL is the terminal sequence that sets the window title.
        EXPECT_NE(player.output().find("\x1b]0;Test command\x07"), std::string::npos);
    }
}

TEST_F(PlayerConsole, WithOutputElsewhereTheTerminalIsLeftAlone) {
    // With exec the shell is replaced by the player, so the status waited for below is the
    // player's own and not the shell's.
    std::string line = "exec";
    for (const auto& a : playerArgs({"--frames", "30"})) line += " " + player::test::quote(a);
    // Only standard output is redirected. Standard error stays on the terminal, which is how the
    // log line can still be found in the output at the end.
    line += " > " + player::test::quote((dir / "out.txt").string());
    PtyProcess player({"/bin/sh", "-c", line});
    ASSERT_TRUE(player.started());
    const int status = player.wait(60000);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status << player.output();
    EXPECT_TRUE(player.settingsAsAtStart());
    EXPECT_EQ(player.output().find("\x1b]"), std::string::npos)
        << "no title: the console is not the terminal";
    EXPECT_NE(player.output().find("Console Started"), std::string::npos) << "the log still reaches stderr";
}

TEST_F(PlayerConsole, WithoutATerminalThePlayerNeverWaitsForInput) {
    // Standard input stays open and silent all along.
    int silent[2];
    ASSERT_EQ(pipe(silent), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, silent[0], 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The child gives up its copy of the write end, which leaves the test as the one holder of it.
    posix_spawn_file_actions_addclose(&actions, silent[1]);
    std::vector<std::string> args = playerArgs({"--frames", "30"});
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    // The array must end in a null pointer. Its other entries point into the strings of args, so
    // args has to stay unchanged until the spawn is done.
    argv.push_back(nullptr);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    // The write end stays open until the player is gone: a read in the player would then block,
    // where a closed pipe would give it end of file and hide the wait this test looks for.
    close(silent[0]);

    int status = -1;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    // With WNOHANG the call returns 0 while the child still runs, so this polls every 10 ms for up
    // to 60 seconds.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > end) {
            kill(pid, SIGKILL);
            // Collects the killed child. Its status is then that of a signal, so the last
            // expectation fails as well.
            waitpid(pid, &status, 0);
            ADD_FAILURE() << "the player waited for its standard input";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    close(silent[1]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
