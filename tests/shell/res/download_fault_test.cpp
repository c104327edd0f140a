// A hundred downloads at once against shelldev http, each with a fault of its own: every one is
// reported exactly once with the state its fault calls for, no worker outlives its download, and
// no file is left but those a download leaves behind.
#include <set>
#include <vector>

#include "tests/engine/net/TestPackage.h"
#include "tests/shell/res/DownloadFixture.h"

namespace restest {
namespace {

using engine::test::bytesOf;

struct Fault {
    const char* what;
    const char* query;  // on /f?size=N&trailer=1, or a path of its own when it starts with '/'
    int state;
    bool keepsLocal;  // the local file holds the payload (or the archive) afterwards
    bool keepsTemp;   // the temporary file stays
    bool abortFromScript = false;
};

const Fault faults[] = {
    {"healthy", "", 1, true, false},
    {"dropped connection", "&drop=3000", 2, false, true},
    {"wrong trailer", "&trailer=wrong", 2, false, true},
    {"HTTP 500", "&status=500", 2, false, false},
    {"stall", "&stall=1000", 2, false, true},
    {"slow body", "&rate=40000", 1, true, false},
    {"aborted from the script", "&rate=2000", 6, false, true, true},
    {"redirected", "&redirect=2", 1, true, false},
    {"zip archive", "/pack.zip?trailer=1", 1, true, false},
    {"damaged archive", "/bad.zip?trailer=1", 5, true, false},
};

TEST_F(DownloadTest, AHundredConcurrentDownloadsWithFaults) {
    FileLoaderThread::timeouts.stallMilliseconds = 1000;
    engine::test::writeZip(served("pack.zip"), {{"in/a.txt", bytesOf("alpha"), true}});
    shelltest::writeText(served("bad.zip"), std::string("PK\x03\x04", 4) + std::string(200, 'x'));
    constexpr int count = 100;
    constexpr size_t size = 20000;
    std::vector<engine::OwnedThread> workers;
    run("D = {}; toAbort = {}");
    for (int i = 0; i < count; ++i) {
        const Fault& f = faults[i % std::size(faults)];
        const std::string path =
            f.query[0] == '/' ? f.query : "/f?size=" + std::to_string(size) + "&trailer=1" + f.query;
        shelltest::writeText(local("d" + std::to_string(i)), "old");
        run("D[" + std::to_string(i) + "] = M:DownloadFileThread('" + url(path) + "', 'd" +
            std::to_string(i) + "', record, " + std::to_string(i) + ", true)");
        if (f.abortFromScript) run("toAbort[" + std::to_string(i) + "] = D[" + std::to_string(i) + "]");
        workers.push_back(downloads->downloads().back()->thread);
    }
    // The scripts abort a download once its body has begun to arrive.
    bool all = false;
    for (int frame = 0; frame < 120000 && !all; ++frame) {
        frames(1);
        run("for i, d in pairs(toAbort) do if d.hasDownloadBytes > 0 then d:abort(); toAbort[i] = nil end "
            "end\n"
            "M:tick(0)");
        all = number("#calls") >= count;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(all);
    // Later ticks report nothing more.
    for (int i = 0; i < 5; ++i) run("M:tick(0)");
    EXPECT_EQ(number("#calls"), count);
    EXPECT_TRUE(downloads->downloads().empty());

    std::set<std::string> expected;
    for (int i = 0; i < count; ++i) {
        const Fault& f = faults[i % std::size(faults)];
        SCOPED_TRACE(std::to_string(i) + ": " + f.what);
        const std::string name = "d" + std::to_string(i);
        run("assert(callsFor(" + std::to_string(i) +
            ") == 1, 'reported once')\n"
            "for _, k in ipairs(calls) do if k.target == " +
            std::to_string(i) +
            " then\n"
            "  assert(k.n == 4 and k[1] == " +
            std::to_string(f.state) +
            ", 'state ' .. tostring(k[1]))\n"
            "end end");
        if (f.keepsLocal) expected.insert(name);
        if (f.keepsTemp) expected.insert(name + "_tempfile");
        if (f.state == 2 && !f.keepsTemp) expected.insert(name);  // failed before the response: the old file
        if (f.keepsLocal && f.query[0] != '/') {
            EXPECT_EQ(shelltest::readText(local(name)), generated(size));
        }
        EXPECT_TRUE(stopsRunning(workers[static_cast<size_t>(i)])) << "the worker ends with its download";
    }
    std::set<std::string> left;
    for (const auto& entry : fs::directory_iterator(local())) left.insert(entry.path().filename().string());
    EXPECT_EQ(left, expected);
    EXPECT_EQ(shelltest::readText(unzipped("in/a.txt")), "alpha");
    EXPECT_TRUE(server.waitForOpenConnections(0, std::chrono::seconds(10)));
}

}  // namespace
}  // namespace restest
