// Downloads as scripts see them: a real Lua state, `shelldev http` on 127.0.0.1 with its faults,
// real files in a temporary folder, real zip archives unpacked on the engine's worker pool.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <vector>

#include "tests/engine/net/TestPackage.h"
#include "tests/shell/res/DownloadFixture.h"
#include "tests/support/Loopback.h"

namespace restest {
namespace {

using engine::test::bytesOf;
using engine::test::ZipEntry;

// Placed at the local path before a download, it tells "never touched" from "deleted" and
// "replaced".
const std::string old = "the old file";

// One download and all that can be seen of it afterwards: what the callback got, the counters on
// the loader and the two files on disk.
struct StateCase {
    const char* what;
    std::string path;  // on the server; "refused:" for a port nobody listens on
    bool checkLen;
    int state;
    int size;                       // the callback's third argument
    int64_t total, has, fileBytes;  // has < -1: not checked
    enum { Payload, PayloadAndTrailer, Empty, OldKept, Gone } local;
    int tempBytes;  // -1: no temporary file; else its length, the first bytes of the payload
    bool logged;
};

// With the check on, the last 6 bytes of the body are a trailer and not part of the file. A
// response declaring 106 bytes gives fileBytes 100 and stores 100.
TEST_F(DownloadTest, StatesCallbackArgumentsCountersAndFiles) {
    const int64_t n = 100;
    // The callback's size is the declared length on success, trailer included, and 0 on failure.
    // Checking a body without a trailer declares 100, so 94 bytes count as the file, and the last
    // 6 payload bytes fail as a trailer. Without a declared length the total is -1, and with
    // checking fileBytes becomes -1 - 6 = -7.
    const StateCase cases[] = {
        {"trailer checked", "/f?size=100&trailer=1", true, 1, 106, 106, 106, n, StateCase::Payload, -1,
         false},
        {"no trailer, unchecked", "/f?size=100", false, 1, 100, 100, 100, n, StateCase::Payload, -1, false},
        {"trailer unchecked: stored with the file", "/f?size=100&trailer=1", false, 1, 106, 106, 106, 106,
         StateCase::PayloadAndTrailer, -1, false},
        {"no declared length, unchecked", "/f?size=100&chunked=1", false, 1, -1, -1, 100, -1,
         StateCase::Payload, -1, false},
        {"no declared length, checked: the trailer overflows", "/f?size=100&chunked=1&trailer=1", true, 2, 0,
         -1, -2, -7, StateCase::Gone, 0, true},
        {"wrong trailer", "/f?size=100&trailer=wrong", true, 2, 0, 106, 106, n, StateCase::Gone, 100, false},
        {"checked without a trailer", "/f?size=100", true, 2, 0, 100, 100, 94, StateCase::Gone, 94, false},
        {"HTTP 500", "/f?size=100&trailer=1&status=500", true, 2, 0, 0, 0, -1, StateCase::OldKept, -1, true},
        {"missing file", "/missing.bin?trailer=1", true, 2, 0, 0, 0, -1, StateCase::OldKept, -1, true},
        {"connection refused", "refused:", true, 2, 0, 0, 0, -1, StateCase::OldKept, -1, true},
        {"too many redirects", "/f?size=100&trailer=1&redirect=11", true, 2, 0, 0, 0, -1, StateCase::OldKept,
         -1, true},
        {"dropped after 5000 bytes", "/f?size=100000&trailer=1&drop=5000", true, 2, 0, 100006, 5000, 100000,
         StateCase::Gone, 5000, true},
        {"three redirects", "/f?size=100&trailer=1&redirect=3", true, 1, 106, 106, 106, n, StateCase::Payload,
         -1, false},
        {"1-byte chunks", "/f?size=10&trailer=1&rate=20", true, 1, 16, 16, 16, 10, StateCase::Payload, -1,
         false},
        {"4-byte chunks: the trailer split across them", "/f?size=10&trailer=1&rate=80", true, 1, 16, 16, 16,
         10, StateCase::Payload, -1, false},
        {"empty payload", "/f?size=0&trailer=1", true, 1, 6, 6, 6, 0, StateCase::Empty, -1, false},
    };
    // A port that refuses: bound, never listened on.
    uint16_t closedPort = 0;
    // The socket stays open until all callbacks are in, so no other process can take the port and
    // start answering.
    int closed = engine::test::bindLoopback(closedPort, -1);
    const std::string refused = "http://127.0.0.1:" + std::to_string(closedPort) + "/f";

    // All at once, each into a file of its own that holds an old version.
    std::vector<std::string> urls;
    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        urls.push_back(c.path == "refused:" ? refused : url(c.path));
        // Every case starts with an old file, because failures differ in whether they delete it:
        // no usable response keeps it, a body that goes wrong later does not.
        shelltest::writeText(local("d" + std::to_string(i)), old);
        // The loader is kept in a Lua global so that its counters can be read after the manager
        // has dropped it. The index doubles as the callback's target and finds the right call
        // later.
        run("D" + std::to_string(i) + " = M:DownloadFileThread('" + urls.back() + "', 'd" +
            std::to_string(i) + "', record, " + std::to_string(i) + ", " + (c.checkLen ? "true" : "false") +
            ")");
    }
    // No tick has run yet, so the state is either still running or was set to 1 by the worker
    // itself.
    run("assert(D0.downLoadtate == -1 or D0.downLoadtate == 1)");
    ASSERT_TRUE(tickUntil("#calls == " + std::to_string(std::size(cases))));
    ::close(closed);

    for (size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        SCOPED_TRACE(c.what);
        const std::string d = "D" + std::to_string(i), file = local("d" + std::to_string(i));
        // One script a case, read as it runs; the copies cost nothing that matters here.
        // NOLINTBEGIN(performance-inefficient-string-concatenation)
        run("local k\nfor _, c in ipairs(calls) do if c.target == " + std::to_string(i) +
            " then k = c end end\n" + "assert(callsFor(" + std::to_string(i) + ") == 1, 'reported once')\n" +
            "assert(k.n == 4, 'four arguments')\n" + "assert(k[1] == " + std::to_string(c.state) +
            ", 'state ' .. tostring(k[1]))\n" + "assert(k[2] == " + std::to_string(c.size) +
            ", 'size ' .. tostring(k[2]))\n" + "assert(k[3] == '" + file + "', 'path')\n" + "assert(" + d +
            ".downLoadtate == " + std::to_string(c.state) + ")\n" + "assert(" + d +
            ".thread == nil, 'disposed')");
        // NOLINTEND(performance-inefficient-string-concatenation)
        EXPECT_EQ(number(d + ".totalBytes"), c.total);
        // Where chunks and trailer overflow, how much has been counted depends on how the data
        // arrived, so that row leaves the counter out.
        if (c.has >= -1) {
            EXPECT_EQ(number(d + ".hasDownloadBytes"), c.has);
        }
        EXPECT_EQ(number(d + ".fileBytes"), c.fileBytes);
        EXPECT_EQ(number(d + ":getFileLen()"), c.fileBytes);
        // fileBytes may be -1 or -7, which would become a huge number as size_t; negative values
        // count as 0.
        const size_t payload = static_cast<size_t>(std::max<int64_t>(c.fileBytes, 0));
        switch (c.local) {
            case StateCase::Payload:
                // With no declared length fileBytes is negative, so the expected size comes from
                // the bytes received, 100 in that row.
                EXPECT_EQ(shelltest::readText(file),
                          generated(c.fileBytes >= 0 ? payload : static_cast<size_t>(c.has)));
                break;
            case StateCase::PayloadAndTrailer:
                EXPECT_EQ(shelltest::readText(file), generated(100) + trailerOf(100));
                break;
            case StateCase::Empty:
                EXPECT_EQ(shelltest::readText(file), "");
                EXPECT_TRUE(exists(file));
                break;
            case StateCase::OldKept:
                EXPECT_EQ(shelltest::readText(file), old);
                break;
            case StateCase::Gone:
                EXPECT_FALSE(exists(file));
                break;
        }
        if (c.tempBytes < 0) {
            EXPECT_FALSE(exists(file + "_tempfile"));
        } else {
            // The trailer is never written to the temporary file: with a wrong trailer 106 bytes
            // arrive and 100 are stored.
            EXPECT_EQ(shelltest::readText(file + "_tempfile"), generated(static_cast<size_t>(c.tempBytes)));
        }
        // Transfer and HTTP errors and an overflowing body each log one line. A trailer that does
        // not match ends in state 2 without one.
        EXPECT_EQ(failureLines(urls[i], file), c.logged ? 1 : 0);
    }
    // Reported downloads leave the manager's list, whatever their state.
    EXPECT_TRUE(downloads->downloads().empty());
}

// Whether a file is treated as an archive depends on its first bytes, and state 5 reports that
// unpacking failed.
TEST_F(DownloadTest, ShortFilesAreNeverArchivesAndADamagedArchiveFailsToUnpack) {
    struct Case {
        const char* body;
        size_t length;
        int state;
    };
    // Three bytes, "PK\x03", are enough to be tried as an archive and then fail. "PK\x05\x06", the
    // start of an empty archive, is not tried and counts as an ordinary file.
    const Case cases[] = {
        {"", 0, 1},           {"P", 1, 1},      {"PK", 2, 1},
        {"PK\x05\x06", 4, 1}, {"PK\x03", 3, 5}, {"PK\x03\x04junk", 8, 5},
    };
    for (size_t i = 0; i < std::size(cases); ++i) {
        // Built with its length, so the served bytes are exactly those of the table and the
        // trailer is added by the server.
        shelltest::writeText(served("s" + std::to_string(i)), std::string(cases[i].body, cases[i].length));
        run("M:DownloadFileThread('" + url("/s" + std::to_string(i) + "?trailer=1") + "', 's" +
            std::to_string(i) + "', record, " + std::to_string(i) + ", true)");
    }
    ASSERT_TRUE(tickUntil("#calls == " + std::to_string(std::size(cases))));
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        run("for _, k in ipairs(calls) do if k.target == " + std::to_string(i) +
            " then assert(k[1] == " + std::to_string(cases[i].state) + ", 'state ' .. k[1]) end end");
        // The archive itself stays at the local path, unpacked or not.
        EXPECT_EQ(shelltest::readText(local("s" + std::to_string(i))),
                  std::string(cases[i].body, cases[i].length));
    }
}

// Follows an archive through its states: 3 once downloaded and waiting, 4 while unpacking, 1 when
// reported. The worker reaches 3 by itself; each step after that takes a tick of the manager.
TEST_F(DownloadTest, AZipIsLeftInPlaceAndUnpackedBeforeItIsReported) {
    const std::string zip = served("pack.zip");
    engine::test::writeZip(zip, {{"a.txt", bytesOf("alpha"), true}, {"sub/b.txt", bytesOf("beta"), false}},
                           {"empty/"});
    const std::string archive = shelltest::readText(zip);
    run("Z = M:DownloadFileThread('" + url("/pack.zip?trailer=1") + "', 'pack.zip', record, 'Z', true)");
    // Waits without ticking the manager, otherwise state 3 could pass before it is looked at.
    ASSERT_TRUE(waitFor("Z.downLoadtate == 3"));
    int ticks = 0;
    run("M:tick(0)");
    run("assert(Z.downLoadtate == 4 and #calls == 0, 'the first tick starts unpacking')");
    // Counts the ticks after the one that started unpacking.
    ASSERT_TRUE(tickUntil("#calls == 1", &ticks));
    // Even if the pool has finished by then, one tick notices it and a later one makes the
    // callback.
    EXPECT_GE(ticks, 2) << "done is seen by one tick, reported by the next";
    run("local k = calls[1]\n"
        "assert(k.target == 'Z' and k.n == 4 and k[1] == 1 and k[3] == '" +
        local("pack.zip") +
        "')\n"
        "assert(k[2] == " +
        std::to_string(archive.size() + 6) + ", 'the size counts the trailer')");
    EXPECT_EQ(shelltest::readText(local("pack.zip")), archive);
    EXPECT_EQ(shelltest::readText(unzipped("a.txt")), "alpha");
    EXPECT_EQ(shelltest::readText(unzipped("sub/b.txt")), "beta");
    EXPECT_TRUE(fs::is_directory(unzipped("empty")));
    EXPECT_FALSE(exists(local("pack.zip_tempfile")));

    // resetPath: a started download keeps its local path; unpacking not yet started goes to the
    // new extraction folder.
    run("Y = M:DownloadFileThread('" + url("/pack.zip") + "', 'again.zip', record, 'Y', false)");
    // State 3 again, with no tick so far: the archive is on disk but its extraction folder has not
    // been fixed yet.
    ASSERT_TRUE(waitFor("Y.downLoadtate == 3"));
    const std::string other = folder.root() + "/other/";
    run("M:resetPath('" + other + "', '" + other + "x/'); assert(M:getUncompressPath() == '" + other +
        "x/')");
    ASSERT_TRUE(tickUntil("#calls == 2"));
    // Still in the first folder, since the local path was settled when the download started.
    EXPECT_EQ(shelltest::readText(local("again.zip")), archive);
    EXPECT_EQ(shelltest::readText(other + "x/sub/b.txt"), "beta");
    EXPECT_FALSE(exists(other + "again.zip"));
}

// A callback that raises is made again by a later tick, and a download started inside a callback
// must not be handled in the pass that is still going on.
TEST_F(DownloadTest, ACallbackMayStartADownloadAndARaisingCallbackIsCalledAgain) {
    // `record` runs before the error is raised, so failed attempts count as calls too. The first
    // two attempts raise and the third starts B, which makes three. The busy loop then holds the
    // pass until B's worker has ended, so that B would be ready if the pass went on to it.
    run("ticks = 0; raised = 0\n"
        "A = M:DownloadFileThread('" +
        url("/f?size=10&trailer=1") +
        "', 'a', function(...)\n"
        "    record(...)\n"
        "    if raised < 2 then raised = raised + 1; error('not yet') end\n"
        "    B = M:DownloadFileThread('" +
        url("/f?size=20&trailer=1") +
        "', 'b', record, 'B', true)\n"
        "    -- B's worker finishes during this pass; it is still first looked at in the next tick\n"
        "    local t0 = os.clock()\n"
        "    while B.downLoadtate == -1 and os.clock() - t0 < 20 do end\n"
        "    startedAt = ticks\n"
        "end, 'A', true)");
    bool done = false;
    // A loop of its own, because `ticks` has to be raised in the same script as each tick.
    for (int i = 0; i < 60000 && !done; ++i) {
        frames(1);
        // Raised before the tick, so a callback reads the number of the tick it runs in. If A
        // succeeds in tick 3, startedAt is 3 and B has to be reported in tick 4.
        run("ticks = ticks + 1; M:tick(0)");
        done = number("callsFor('B')") == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(done);
    run("assert(callsFor('A') == 3, 'called again after each error: ' .. callsFor('A'))");
    run("assert(calls[1].target == 'A' and calls[2].target == 'A' and calls[3].target == 'A')");
    run("assert(B.downLoadtate == 1 and ticks == startedAt + 1, 'B in the next tick, not the same pass')");
    // One line for each raised error, none for the attempt that succeeded.
    EXPECT_EQ(countPrefix("download callback of " + local("a") + " failed, it is made again: "), 2);
}

// Aborting sets the state at once but only asks the worker to stop. The thread stays on the loader
// until a tick reports the download and disposes of it.
TEST_F(DownloadTest, AbortStopsTheWorkerWhereverItIs) {
    struct Case {
        const char* what;
        std::string path;
        std::string wait;  // Lua, on D, before the abort
        int tempBytes;     // -1: no temporary file
    };
    const Case cases[] = {
        {"blocked in a stalled read", "/f?size=1000&trailer=1&stall=10", "D.hasDownloadBytes == 10", 10},
        {"receiving a slow body", "/f?size=100000&trailer=1&rate=2000", "D.hasDownloadBytes >= 100", -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run("calls = {}");
        shelltest::writeText(local("x"), old);
        run("D = M:DownloadFileThread('" + url(c.path) + "', 'x', record, 'D', true)");
        // Taken before the abort, because the loader gives up its thread when it is reported and
        // the test still has to watch that worker.
        const engine::OwnedThread worker = downloads->downloads().back()->thread;
        // Makes sure that the body has begun, so the abort meets a worker in the middle of its
        // transfer and the old file is already deleted.
        ASSERT_TRUE(waitFor(c.wait));
        run("D:abort(); assert(D.downLoadtate == 6, 'at once'); assert(D.thread == true)");
        EXPECT_TRUE(stopsRunning(worker)) << "the worker ends at its next progress call";
        // An abort goes through the same callback as any other end, with state 6 and size 0.
        ASSERT_TRUE(tickUntil("#calls == 1"));
        run("local k = calls[1]; assert(k.n == 4 and k[1] == 6 and k[2] == 0 and k[3] == '" + local("x") +
            "')");
        run("D:abort(); M:tick(0); assert(D.downLoadtate == 6 and #calls == 1, 'disposed: abort does "
            "nothing')");
        EXPECT_FALSE(exists(local("x"))) << "deleted once the response arrived";
        const std::string temp = shelltest::readText(local("x_tempfile"));
        // The stalled body stops at exactly 10 bytes. The slow one can be cut off anywhere, so for
        // it only the comparison below applies.
        if (c.tempBytes >= 0) {
            EXPECT_EQ(temp, generated(static_cast<size_t>(c.tempBytes)));
        }
        // Whatever the length, the content has to be an unbroken beginning of the payload.
        EXPECT_EQ(temp, generated(temp.size())) << "left as the worker wrote it";
        // An abort is not a failure and writes no line.
        EXPECT_EQ(failureLines(url(c.path), local("x")), 0);
        EXPECT_TRUE(server.waitForOpenConnections(0, std::chrono::seconds(10)));
        // The next case uses the same name, and a leftover would hide whether its own worker wrote
        // one.
        fs::remove(local("x_tempfile"));
    }

    // Waiting to be unpacked: aborted all the same, and reported as such.
    engine::test::writeZip(served("p.zip"), {{"a.txt", bytesOf("alpha"), false}});
    run("calls = {}; Z = M:DownloadFileThread('" + url("/p.zip") + "', 'p.zip', record, 'Z', false)");
    ASSERT_TRUE(waitFor("Z.downLoadtate == 3"));
    // Abort and tick are in one script, so no tick can start unpacking between them. The one tick
    // reports state 6, and the check below shows that nothing was unpacked.
    run("Z:abort(); M:tick(0); assert(#calls == 1 and calls[1][1] == 6)");
    EXPECT_FALSE(exists(unzipped("a.txt")));
}

// A listener whose accept queue is full: connects to it are left unanswered.
class FullListener {
public:
    // Passing 0 makes the socket listen with the shortest queue, unlike the -1 of the refusing
    // port. The three sockets then fill it, and a later client gets neither an answer nor a
    // refusal.
    FullListener() {
        fd_ = engine::test::bindLoopback(port_, 0);
        sockaddr_in a = engine::test::loopbackAddress(port_);
        for (int& filler : fillers_) {
            filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            // Non-blocking: each connect stays pending in the full queue, which is the point.
            (void)::connect(filler, reinterpret_cast<sockaddr*>(&a), sizeof a);
        }
        // Gives the kernel time to place the pending connects before a test relies on the full
        // queue.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    // The sockets have to stay open as long as the object lives, since closing them earlier could
    // free places in the queue.
    ~FullListener() {
        for (int filler : fillers_) ::close(filler);
        ::close(fd_);
    }
    int port() const { return port_; }

private:
    int fd_ = -1;
    uint16_t port_ = 0;
    int fillers_[3] = {-1, -1, -1};
};

// Both limits end in the same state and differ in what is left: without a connection the old file
// survives, while a stalled body leaves its first 10 bytes in the temporary file.
TEST_F(DownloadTest, ConnectAndStallTimeOutsEndInStateTwoWithTheirLine) {
    // First the limit for connecting, then the one for silence during the body, in milliseconds.
    // They are shared by all downloads, so they are set before either starts.
    FileLoaderThread::timeouts = {300, 1000};
    FullListener unanswered;
    const std::string connect = "http://127.0.0.1:" + std::to_string(unanswered.port()) + "/f";
    const std::string stall = url("/f?size=100&trailer=1&stall=10");
    shelltest::writeText(local("c"), old);
    run("M:DownloadFileThread('" + connect + "', 'c', record, 'C', true)");
    // Both run at the same time.
    run("M:DownloadFileThread('" + stall + "', 's', record, 'S', true)");
    ASSERT_TRUE(tickUntil("#calls == 2"));
    run("for _, k in ipairs(calls) do assert(k[1] == 2 and k[2] == 0 and k.n == 4) end");
    EXPECT_EQ(shelltest::readText(local("c")), old) << "no response: the old file stays";
    EXPECT_EQ(shelltest::readText(local("s_tempfile")), generated(10));
    // Counted first, so that the search below is known to find exactly one line for each download.
    ASSERT_EQ(failureLines(connect, local("c")), 1);
    ASSERT_EQ(failureLines(stall, local("s")), 1);
    // The client's words for both time-outs.
    auto lineOf = [&](const std::string& prefix) {
        for (const auto& line : lines()) {
            if (line.rfind(prefix, 0) == 0) return line;
        }
        return std::string();
    };
    const std::string connectLine = lineOf(connect), stallLine = lineOf(stall);
    EXPECT_NE(connectLine.find("__no connection within 300 ms ("), std::string::npos) << connectLine;
    EXPECT_NE(stallLine.find("stalled: no byte arrived for 1000 ms"), std::string::npos) << stallLine;
}

// A loader can be used without the manager's tick: a script starts it, polls its state and calls
// mainThreadToCallBack, which returns true once the download is over, whether or not a callback
// was set.
TEST_F(DownloadTest, ScriptsMayRunADownloadThemselves) {
    // Without the manager's list: the script polls and reports it itself.
    run("T = FileLoaderThread.New(M); assert(T.downLoadtate == -1 and T.fileBytes == -1 and T.totalBytes == "
        "0)\n"
        "assert(T.thread == nil and FileLoaderThread.CHENKLEN_DATA_LEN == 6)\n"
        "T:DownloadFileAsync('" +
        url("/f?size=30&trailer=1") + "', '" + local("t") +
        "', record, 'T')\n"
        "assert(T.thread ~= nil)");
    ASSERT_TRUE(waitFor("T.downLoadtate ~= -1"));
    // No check flag was passed, and the trailer was still checked: the callback gets 30 + 6 = 36
    // while the file holds 30 bytes.
    run("assert(T:mainThreadToCallBack() == true and calls[1][1] == 1 and calls[1][2] == 36, 'checked by "
        "default')");
    EXPECT_EQ(shelltest::readText(local("t")), generated(30));
    // T was created with M but never entered M's list, so M will not report it a second time.
    EXPECT_FALSE(downloads->downloads().size());

    // Run on the calling thread: done when it returns; with no thread, abort does nothing.
    run("calls = {}; W = FileLoaderThread.New(M); W:DownloadFileWithProgress()\n"
        "assert(W.downLoadtate == 2); W:abort(); assert(W.downLoadtate == 2)\n"
        "assert(W:mainThreadToCallBack() == true and #calls == 0, 'no callback set')");

    // Plain concatenation: a folder without its separator names a file beside it.
    run("N = FileLoaderManager.New('" + folder.root() +
        "/local', ''); "
        "N:DownloadFileThread('" +
        url("/f?size=5") + "', 'side', record, 'N', false)");
    // Holds at once: the calls were cleared above, and N reports nothing until its own tick runs.
    ASSERT_TRUE(waitFor("calls[1] == nil and N ~= nil"));
    bool reported = false;
    // The second manager has to be ticked by hand, as the shared helpers drive M.
    for (int i = 0; i < 60000 && !reported; ++i) {
        run("N:tick(0)");
        reported = number("#calls") == 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(reported);
    // ".../local" and "side" are joined without a separator, so the file is localside, next to the
    // folder and not in it.
    EXPECT_EQ(shelltest::readText(folder.root() + "/localside"), generated(5));
}

}  // namespace
}  // namespace restest
