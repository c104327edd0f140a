/*
 * Checks ApplicationPackage against real zip archives: reads by entry path and by jar URL, the
 * error kind for each sort of failure, early stops, reads from several threads, and memory use on
 * a huge entry. Most tests share a fixture that writes a new TestApk into its own temporary folder
 * and compares what is read with the contents the TestApk still holds. Expected failures mostly go
 * through kindOfFailure, which turns the thrown error into its kind. The large-entry test stands
 * apart and writes its own archive.
 */
#include <gtest/gtest.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/net/ApplicationPackage.h"
#include "engine/net/LocalUrl.h"
#include "tests/engine/net/TestPackage.h"

namespace engine::test {
namespace {

using Kind = ApplicationPackageError::Kind;

class ApplicationPackageTest : public ::testing::Test {
protected:
    // Declared before `apk`, whose constructor writes into this folder; members are constructed in
    // declaration order.
    testutil::TempDir dir;
    TestApk apk{dir};

    // A copy of the package with one byte changed inside the data of `entry`.
    std::string corruptedCopy(const std::string& entry, size_t intoData) const {
        std::vector<uint8_t> bytes = testutil::readFile(apk.path);
        // Local header: signature, fixed fields, name length at 26, extra length at 28, then name.
        for (size_t at = 0; at + 30 < bytes.size(); ++at) {
            // The signature alone could turn up by chance inside packed data, so the name has to
            // match too. The central directory at the end repeats the names, but its records start
            // with PK\1\2 and are passed over.
            if (bytes[at] != 'P' || bytes[at + 1] != 'K' || bytes[at + 2] != 3 || bytes[at + 3] != 4)
                continue;
            // Zip fields are little-endian: the bytes 0x17 0x00 give 23, the length of
            // assets/gamelua/Game.lua.
            size_t nameLength = bytes[at + 26] | (bytes[at + 27] << 8);
            size_t extraLength = bytes[at + 28] | (bytes[at + 29] << 8);
            if (std::string(bytes.begin() + at + 30, bytes.begin() + at + 30 + nameLength) != entry) continue;
            // The data follows 30 fixed bytes, the name and the extra field. For Game.lua's entry,
            // without an extra field and with intoData 20, the byte changed is at + 30 + 23 + 0 +
            // 20 = at + 73. XOR with a non-zero value is certain to change it, and the headers
            // stay intact. intoData must be less than the entry's size in the archive.
            bytes[at + 30 + nameLength + extraLength + intoData] ^= 0x5a;
            return dir.write("corrupt.apk", bytes);
        }
        throw std::runtime_error("no local header for " + entry);
    }
};

// Returns the kind of the ApplicationPackageError that the action throws; other exceptions pass
// through to the caller. If nothing is thrown, the test is already marked as failed, and Stopped
// is returned only because some value is needed, so even a caller that expects Stopped fails.
Kind kindOfFailure(const std::function<void()>& action) {
    try {
        action();
    } catch (const ApplicationPackageError& e) {
        EXPECT_FALSE(std::string(e.what()).empty());
        return e.kind();
    }
    ADD_FAILURE() << "no ApplicationPackageError";
    return Kind::Stopped;
}

// Looks into the package with libzip itself, so that the other tests can rely on covering both a
// stored and a deflated entry.
TEST_F(ApplicationPackageTest, FixtureHoldsStoredAndDeflatedEntries) {
    zip_t* archive = zip_open(apk.path.c_str(), ZIP_RDONLY, nullptr);
    ASSERT_NE(archive, nullptr);
    zip_stat_t info;
    ASSERT_EQ(zip_stat(archive, TestApk::gameLuaEntry, 0, &info), 0);
    EXPECT_EQ(info.comp_method, ZIP_CM_STORE);
    ASSERT_EQ(zip_stat(archive, TestApk::gameConfigEntry, 0, &info), 0);
    EXPECT_EQ(info.comp_method, ZIP_CM_DEFLATE);
    EXPECT_LT(info.comp_size, info.size / 4);
    zip_discard(archive);
}

TEST_F(ApplicationPackageTest, ReadsEntriesByPathAndByUrl) {
    ApplicationPackage package(apk.path);
    EXPECT_TRUE(package.contains(TestApk::gameLuaEntry));
    EXPECT_TRUE(package.contains("assets/gamelua/"));
    EXPECT_FALSE(package.contains("assets/gamelua/game.lua")) << "names are case-sensitive";
    EXPECT_FALSE(package.contains("gamelua/Game.lua"));

    EXPECT_EQ(package.read(TestApk::gameLuaEntry), bytesOf(apk.gameLua));
    EXPECT_EQ(package.read(TestApk::gameConfigEntry), bytesOf(apk.gameConfig));
    EXPECT_EQ(package.read(TestApk::blobEntry), apk.blob);
    EXPECT_TRUE(package.read("assets/gamelua/").empty()) << "a folder entry has no data";

    EXPECT_EQ(ApplicationPackage::readEntry(apk.path, TestApk::gameConfigEntry), bytesOf(apk.gameConfig));
    EXPECT_EQ(ApplicationPackage::readUrl(apk.url(TestApk::gameLuaEntry)), bytesOf(apk.gameLua));
    // With an absolute path this URL has four slashes after "file:", one more than TestApk::url
    // produces, and must still name the same package.
    EXPECT_EQ(ApplicationPackage::readUrl("jar:file:///" + apk.path + "!/" + TestApk::blobEntry), apk.blob);
}

TEST_F(ApplicationPackageTest, MissingPackagesAndEntriesAreNotFound) {
    EXPECT_EQ(kindOfFailure([&] { ApplicationPackage package(dir.file("none.apk")); }), Kind::NotFound);
    EXPECT_EQ(kindOfFailure([&] { ApplicationPackage package(dir.file("none/none.apk")); }), Kind::NotFound);
    EXPECT_EQ(kindOfFailure([&] { ApplicationPackage::readEntry(apk.path, "assets/gamelua/Missing.lua"); }),
              Kind::NotFound);
    EXPECT_EQ(kindOfFailure([&] { ApplicationPackage::readUrl(apk.url("assets/Missing.lua")); }),
              Kind::NotFound);
    try {
        // The same read was required to throw above; this time the message is examined, which has
        // to name both the entry and the package.
        ApplicationPackage::readEntry(apk.path, "assets/gamelua/Missing.lua");
    } catch (const ApplicationPackageError& e) {
        EXPECT_NE(std::string(e.what()).find("assets/gamelua/Missing.lua"), std::string::npos) << e.what();
        EXPECT_NE(std::string(e.what()).find(apk.path), std::string::npos) << e.what();
    }
    EXPECT_EQ(kindOfFailure([&] { ApplicationPackage package(dir.path().string()); }), Kind::Io)
        << "a folder is not a package";
    // The package exists, but the URL has no "!/" and no entry, so the complaint is about the URL
    // itself.
    EXPECT_THROW(ApplicationPackage::readUrl("jar:file://" + apk.path), UrlError);
}

TEST_F(ApplicationPackageTest, DamagedArchivesAreReportedAsDamaged) {
    std::vector<uint8_t> whole = testutil::readFile(apk.path);
    std::string truncated =
        dir.write("truncated.apk", std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2));
    // A zip ends with a record that locates its central directory, 22 bytes long when there is no
    // comment. Losing 10 bytes cuts into that record, while the truncated copy above loses the end
    // of the file altogether.
    std::string cutEnd = dir.write("cut.apk", std::vector<uint8_t>(whole.begin(), whole.end() - 10));
    std::string empty = dir.write("empty.apk", std::vector<uint8_t>{});
    std::string text = dir.write("text.apk", "this is not a zip archive at all, only some text");
    for (const auto& path : {truncated, cutEnd, empty, text}) {
        EXPECT_EQ(kindOfFailure([&] { ApplicationPackage package(path); }), Kind::Damaged) << path;
    }
}

TEST_F(ApplicationPackageTest, DamagedEntryDataFailsItsCheck) {
    // A stored entry only fails its CRC; a deflated one may fail inflation first.
    for (const char* entry : {TestApk::gameLuaEntry, TestApk::gameConfigEntry, TestApk::blobEntry}) {
        // Offset 20 falls inside the data even of the shortest entry, Game.lua, which is stored
        // and 48 bytes long.
        std::string corrupt = corruptedCopy(entry, 20);
        // Opening must succeed, since the directory is untouched; the damage shows only when the
        // entry is read.
        ApplicationPackage package(corrupt);
        EXPECT_EQ(kindOfFailure([&] { package.read(entry); }), Kind::Damaged) << entry;
        // The rest of the package stays readable.
        if (std::string(entry) != TestApk::gameLuaEntry) {
            EXPECT_EQ(package.read(TestApk::gameLuaEntry), bytesOf(apk.gameLua));
        }
    }
}

TEST_F(ApplicationPackageTest, ReadsStopWhenTheCallerSaysSo) {
    int asked = 0;
    EXPECT_EQ(kindOfFailure([&] {
                  // The first question gets a yes (1 < 2) and the second a no (2 < 2), so the read
                  // is stopped after it has begun. This needs an entry longer than one chunk.
                  ApplicationPackage::readEntry(apk.path, TestApk::gameConfigEntry,
                                                [&] { return ++asked < 2; });
              }),
              Kind::Stopped);
    EXPECT_EQ(asked, 2) << "asked before each chunk, and no more once it said no";
}

TEST_F(ApplicationPackageTest, ConcurrentReadsAgree) {
    ApplicationPackage shared(apk.path);
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i) {
                // Config and blob take opposite routes in each pass, and the routes swap on the
                // next. For t = 0, i = 0 the config comes from a package opened just for that read
                // and the blob from the shared one; thread 1 starts the other way round, so both
                // kinds of read overlap.
                bool own = (t + i) % 2 == 0;
                auto config = own ? ApplicationPackage::readEntry(apk.path, TestApk::gameConfigEntry)
                                  : shared.read(TestApk::gameConfigEntry);
                auto blob = own ? shared.read(TestApk::blobEntry)
                                : ApplicationPackage::readEntry(apk.path, TestApk::blobEntry);
                if (config != bytesOf(apk.gameConfig) || blob != apk.blob) ++mismatches;
            }
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}

}  // namespace
}  // namespace engine::test

namespace engine::test {
namespace {

// A 1 GiB entry in a 1 MiB archive is read with bounded memory: refused at once by a whole read
// over its limit, and streamed one chunk at a time to the end (its CRC checked there).
TEST(ApplicationPackageLargeEntry, ReadsAreBoundedInMemory) {
    testutil::TempDir dir;
    constexpr uint64_t gib = uint64_t{1} << 30;
    std::string path = dir.file("bomb.apk");
    writeZerosZip(path, "assets/zeros.bin", gib);
    ASSERT_LT(std::filesystem::file_size(path), uint64_t{8} << 20);
    ApplicationPackage package(path);
    // Taken after the archive is written and opened, so that the growth checked below comes from
    // the reads.
    const uint64_t before = peakResidentBytes();

    // Both limits have to be below 1 GiB. The second, 1048576, shows that the message quotes the
    // limit of the call.
    for (uint64_t limit : {ApplicationPackage::defaultReadLimit, uint64_t{1} << 20}) {
        try {
            package.read("assets/zeros.bin", {}, limit);
            ADD_FAILURE() << "read a 1 GiB entry whole";
        } catch (const ApplicationPackageError& e) {
            EXPECT_EQ(e.kind(), Kind::Damaged);
            EXPECT_NE(
                std::string(e.what()).find("1073741824 bytes, over the limit of " + std::to_string(limit)),
                std::string::npos)
                << e.what();
        }
    }
    EXPECT_THROW(ApplicationPackage::readUrl("jar:file://" + path + "!/assets/zeros.bin"),
                 ApplicationPackageError);

    // The stream below gets a limit of exactly the entry's size, which must still be accepted.
    uint64_t total = 0;
    size_t largestChunk = 0;
    bool allZero = true;
    package.stream(
        "assets/zeros.bin",
        [&](std::span<const uint8_t> chunk) {
            total += chunk.size();
            largestChunk = std::max(largestChunk, chunk.size());
            allZero = allZero && std::all_of(chunk.begin(), chunk.end(), [](uint8_t b) { return b == 0; });
            return true;
        },
        {}, gib);
    EXPECT_EQ(total, gib);
    EXPECT_TRUE(allZero);
    EXPECT_LE(largestChunk, ApplicationPackage::chunkSize);
    // Holding the whole entry would take 1024 MiB, far beyond the 64 MiB of growth allowed here.
    EXPECT_LT(peakResidentBytes() - before, uint64_t{64} << 20) << "the entry was buffered";

    // A sink may end the read early, without an error.
    int chunks = 0;
    package.stream(
        "assets/zeros.bin", [&](std::span<const uint8_t>) { return ++chunks < 3; }, {}, gib);
    // The sink says yes to chunks 1 and 2 and no to chunk 3, and is not called again although most
    // of the entry is left.
    EXPECT_EQ(chunks, 3);
}

}  // namespace
}  // namespace engine::test
