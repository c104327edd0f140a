// Progress as a script polls it while the server has sent the response's headers and holds
// its body back.
#include "tests/shell/res/DownloadFixture.h"
#include "tests/shell/res/HeldBodyServer.h"

namespace restest {
namespace {

// The server holds the body back, so the state between headers and first byte lasts long enough to
// be examined.
TEST_F(DownloadTest, TheDeclaredLengthCountsAndTheOldFileIsGoneBeforeTheFirstByte) {
    const std::string payload = generated(5000);
    struct Case {
        const char* what;
        const char* path;
        bool checkLen;
        std::string body;
        int64_t fileBytes;
    } cases[] = {
        {"trailer checked", "/held", true, payload + trailerOf(5000), 5000},
        {"unchecked", "/held", false, payload, 5000},
        {"after a redirect: the final response's length", "/redirect", true, payload + trailerOf(5000), 5000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        run("calls = {}");
        // Written anew for each case, because its disappearance is what the case watches.
        shelltest::writeText(local("held"), "the old file");
        HeldBodyServer held(c.body);
        // Counts the trailer where there is one: 5000 + 6 = 5006, of which fileBytes is to show
        // 5000. Unchecked, both numbers are 5000.
        const auto declared = static_cast<int64_t>(c.body.size());
        run(std::string("H = M:DownloadFileThread('") + held.url(c.path) + "', 'held', record, 'H', " +
            (c.checkLen ? "true" : "false") + ")");

        ASSERT_TRUE(waitFor("H.totalBytes ~= 0"));
        // The length can become visible shortly before the old file is deleted, so the deletion
        // gets up to 5000 waits of a millisecond.
        for (int i = 0; i < 5000 && exists(local("held")); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        EXPECT_EQ(number("H.totalBytes"), declared);
        EXPECT_EQ(number("H.fileBytes"), c.fileBytes);
        EXPECT_EQ(number("H.hasDownloadBytes"), 0);
        EXPECT_EQ(number("H.hasDownloadBytes / H.totalBytes"), 0) << "a progress bar sees 0 of the length";
        // -1 means still running.
        EXPECT_EQ(number("H.downLoadtate"), -1);
        EXPECT_FALSE(exists(local("held")));

        // From here the download can finish, so every check of the waiting state has to stand
        // above.
        held.release();
        ASSERT_TRUE(tickUntil("#calls == 1"));
        run("local k = calls[1]; assert(k[1] == 1, 'state ' .. tostring(k[1])); assert(k[2] == " +
            std::to_string(declared) + ")");
        EXPECT_EQ(number("H.hasDownloadBytes"), declared);
        EXPECT_EQ(shelltest::readText(local("held")), c.checkLen ? payload : c.body);
    }
}

}  // namespace
}  // namespace restest
