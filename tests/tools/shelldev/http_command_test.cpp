// shelldev http as a program: options, port file, help text and refusals.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/assets/TempDir.h"
#include "tests/tools/shelldev/RawHttpGet.h"

namespace {

// Runs shelldev with `args`; its output goes to `out`.
pid_t spawn(const std::vector<std::string>& args, const std::string& out) {
    // Returns at once with the child's process id. The caller has to hand it to finish, or the
    // ended child stays behind as a zombie.
    pid_t pid = ::fork();
    if (pid == 0) {
        // The array borrows the characters of args, which live until execv replaces the process,
        // and execv needs the null pointer at its end.
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(SHELLDEV_PATH));
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        std::freopen(out.c_str(), "w", stdout);
        // Opened for appending, since a second "w" would empty the file again. Both streams thus
        // end up in one file.
        std::freopen(out.c_str(), "a", stderr);
        ::execv(SHELLDEV_PATH, argv.data());
        ::_exit(127);
    }
    return pid;
}

// Blocks until the child ends. The result is -1 when a signal ended it, as SIGTERM may do to the
// servers below, whose callers ignore the result.
int finish(pid_t pid) {
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A file that cannot be opened reads as an empty string.
std::string slurp(const std::string& path) {
    std::ifstream in(path);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

uint16_t waitForPortFile(const std::string& path) {
    // Up to 1000 waits of 10 ms, about ten seconds. If the file still does not exist, slurp gives
    // an empty string and stoi throws, which fails the test instead of connecting to port 0.
    for (int i = 0; i < 1000 && !std::filesystem::exists(path); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return static_cast<uint16_t>(std::stoi(slurp(path)));
}

TEST(HttpCommand, ServesTheFolderWithCommandLineFaults) {
    testutil::TempDir folder;
    folder.write("root/f.txt", std::string("abcdef"));
    // The trailer is LN and the payload length in four little-endian bytes: 6 for abcdef, 7 in the
    // wrong one. Its strings need the explicit size 12 (6 + 2 + 4) because the zero bytes would
    // otherwise end them early. The dropped body still has its declared length, so it arrives as
    // incomplete.
    struct Case {
        std::vector<std::string> options;
        int status;
        std::string body;
        bool chunked;
        bool complete;
    } cases[] = {
        {{}, 200, "abcdef", false, true},
        {{"--trailer"}, 200, std::string("abcdefLN\x06\0\0\0", 12), false, true},
        {{"--wrong-trailer"}, 200, std::string("abcdefLN\x07\0\0\0", 12), false, true},
        {{"--chunked"}, 200, "abcdef", true, true},
        {{"--status", "500"}, 500, "abcdef", false, true},
        {{"--drop-after", "2"}, 200, "ab", false, false},
        {{"--rate", "100000"}, 200, "abcdef", false, true},
        {{"--redirect", "1"}, 302, "", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.options.empty() ? "plain" : c.options[0]);
        std::string portFile = folder.file("port");
        // A port file left by the previous case would end the wait at once and give the port of a
        // server that is gone.
        std::filesystem::remove(portFile);
        std::vector<std::string> args = {"http", "--root", folder.file("root"), "--port-file", portFile};
        args.insert(args.end(), c.options.begin(), c.options.end());
        pid_t pid = spawn(args, folder.file("out"));
        uint16_t port = waitForPortFile(portFile);
        {
            // The inner scope closes the client's socket before the server gets its signal.
            httptest::RawHttpGet get(port, "/f.txt");
            httptest::RawReply reply = get.read();
            EXPECT_EQ(reply.status, c.status);
            EXPECT_EQ(reply.body, c.body);
            EXPECT_EQ(reply.chunked(), c.chunked);
            EXPECT_EQ(reply.complete, c.complete);
        }
        ::kill(pid, SIGTERM);
        // Waits for the exit, so the output is no longer being written when it is read below and
        // the next case can reuse the file.
        finish(pid);
        // The first line of the output is the port too.
        EXPECT_EQ(slurp(folder.file("out")).substr(0, slurp(portFile).size()), slurp(portFile));
    }
}

TEST(HttpCommand, StallAfterOptionHoldsTheBody) {
    testutil::TempDir folder;
    folder.write("root/f.txt", std::string("abcdef"));
    std::string portFile = folder.file("port");
    pid_t pid = spawn({"http", "--root", folder.file("root"), "--port-file", portFile, "--stall-after", "3"},
                      folder.file("out"));
    {
        httptest::RawHttpGet get(waitForPortFile(portFile), "/f.txt");
        // The server keeps this connection open, so read ends by its idle limit; 300 ms replaces
        // the default of ten seconds.
        httptest::RawReply reply = get.read(300);
        EXPECT_TRUE(reply.stalled);
        EXPECT_EQ(reply.body, "abc");
    }
    ::kill(pid, SIGTERM);
    finish(pid);
}

TEST(HttpCommand, HelpListsEveryOptionAndQueryParameter) {
    testutil::TempDir folder;
    // Help ends by itself, so no signal is sent. Waiting first makes sure the output is whole
    // before it is read.
    EXPECT_EQ(finish(spawn({"http", "--help"}, folder.file("out"))), 0);
    std::string help = slurp(folder.file("out"));
    for (const char* word :
         {"--root", "--port", "--port-file", "--trailer", "--wrong-trailer", "--chunked", "--status",
          "--drop-after", "--rate", "--stall-after", "--redirect", "trailer=1|0|wrong", "chunked=1|0",
          "status=N", "drop=N", "rate=B", "stall=N", "redirect=N", "size=N"}) {
        EXPECT_NE(help.find(word), std::string::npos) << word;
    }
}

TEST(HttpCommand, BadOptionsExitWithAReason) {
    testutil::TempDir folder;
    // Each of these must end the program without serving, since finish waits for the exit and
    // nobody sends a signal.
    struct Case {
        std::vector<std::string> args;
        const char* says;
    } cases[] = {
        {{"http", "--bogus"}, "unknown option --bogus"},
        {{"http", "--status"}, "--status expects a value"},
        {{"http", "--status", "700"}, "status expects 100 to 599"},
        {{"http", "--drop-after", "x"}, "--drop-after expects a number"},
        {{"http", "--port", "70000"}, "--port expects 0 to 65535"},
        {{"http", "--root", folder.file("none")}, "no folder"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        EXPECT_EQ(finish(spawn(c.args, folder.file("out"))), 2);
        // spawn empties the file for each case, so a match cannot come from an earlier message.
        EXPECT_NE(slurp(folder.file("out")).find(c.says), std::string::npos) << slurp(folder.file("out"));
    }
}

}  // namespace
