/*
 * Checks how zip archives held in memory are unpacked into a folder by jobs on the engine's worker
 * pool. Most tests build an archive with libzip or by hand, hand its bytes and a target path to a
 * job, poll until the job leaves Running, then compare the final state, the failure text and the
 * files on disk. The fixture supplies the current engine and a temporary folder, and the target
 * folder below it is left for the job to make. A job starts by being constructed, so whatever must
 * already lie in the target has to be written before that.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <map>

#include "shell/res/ZipEntryName.h"
#include "tests/shell/res/UnzipFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::test::bytesOf;
using engine::test::ZipEntry;
using restest::finish;
using restest::textOf;
using restest::zipBytes;

// Works on strings alone, with no archive or disk. Splitting looks only at "/", while the safety
// check treats "\\" as a separator too: "a\\..\\x" comes back whole as a file name and is still
// refused.
TEST(ZipEntryName, SplitsAtTheLastSeparatorAndRefusesNamesThatLeaveTheFolder) {
    struct Case {
        const char* name;
        const char* directory;
        const char* fileName;
        bool safe;
    };
    // A ".." is refused only as a complete path component, so "..a/b.." passes although it holds
    // two dots twice. "a/../x" would stay inside the folder once resolved and is refused all the
    // same: the rule judges components, not where the path ends up.
    const Case cases[] = {
        {"a.txt", "", "a.txt", true},
        {"dir/", "dir/", "", true},
        {"a/b/c.txt", "a/b/", "c.txt", true},
        {"..a/b..", "..a/", "b..", true},
        {"./x", "./", "x", true},
        {"", "", "", true},
        {"..", "", "..", false},
        {"../x", "../", "x", false},
        {"a/../x", "a/../", "x", false},
        {"a/..", "a/", "..", false},
        {"a/../", "a/../", "", false},
        {"..\\x", "", "..\\x", false},
        {"a\\..\\x", "", "a\\..\\x", false},
        {"/etc/x", "/etc/", "x", false},
        {"\\x", "", "\\x", false},
        {"C:x", "", "C:x", false},
        {"c:/x", "c:/", "x", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ZipEntryName parts = ZipEntryName::split(c.name);
        EXPECT_EQ(parts.directory, c.directory);
        EXPECT_EQ(parts.fileName, c.fileName);
        // unsafeEntryName answers with a reason, and an empty answer means the name may be used.
        EXPECT_EQ(unsafeEntryName(c.name).empty(), c.safe);
    }
}

// Test data that shows shifted or swapped blocks. Since 7 is odd, each full run of 256 bytes holds
// every value once, and i / 256 moves the next run on by one: index 0 gives 0, index 256 gives
// 1792 + 1, which the cast cuts to 1.
std::vector<uint8_t> everyByte(size_t size) {
    std::vector<uint8_t> bytes(size);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(i * 7 + i / 256);
    return bytes;
}

// The order of the members matters: the engine must be current before a test constructs a job, and
// `out` is computed from `dir`.
class BytesUnzipTest : public ::testing::Test {
protected:
    restest::UnzipEngine engine;
    testutil::TempDir dir;
    // Only the path is made here, not the folder, because some tests check that a job leaves it
    // absent. The closing slash lets names be appended directly.
    std::string out = dir.file("out") + "/";
};

// What an archive leaves in the target folder, for archives that unpack.
TEST_F(BytesUnzipTest, UnpacksEntriesFoldersAndReplacesFiles) {
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::vector<std::string> folders;
        std::map<std::string, std::string> before;          // files there already, below the target
        std::map<std::string, std::vector<uint8_t>> files;  // expected afterwards
        std::vector<std::string> onlyFolders;               // expected folders
    };
    const std::vector<uint8_t> big = everyByte(300000);
    const Case cases[] = {
        {"top-level stored and deflated entries, the target folder made",
         {{"a.txt", bytesOf("alpha"), false}, {"b.bin", big, true}, {"empty.txt", {}, false}},
         {},
         {},
         {{"a.txt", bytesOf("alpha")}, {"b.bin", big}, {"empty.txt", {}}},
         {}},
        {"folder entries make only their folders",
         {},
         {"only/", "deep/er/"},
         {},
         {},
         {"only", "deep", "deep/er"}},
        {"an entry with a folder part makes the folder first",
         {{"x/y/z.lua", bytesOf("return 1"), true}},
         {},
         {},
         {{"x/y/z.lua", bytesOf("return 1")}},
         {"x", "x/y"}},
        {"folder entry after its files, and files in existing folders",
         {{"p/q.txt", bytesOf("q"), false}, {"p/r.txt", bytesOf("r"), true}},
         {"p/"},
         {{"p/keep.txt", "kept"}},
         {{"p/q.txt", bytesOf("q")}, {"p/r.txt", bytesOf("r")}, {"p/keep.txt", bytesOf("kept")}},
         {"p"}},
        {"an existing longer file is replaced completely",
         {{"old.txt", bytesOf("new"), false}, {"sub/old.bin", big, true}},
         {},
         {{"old.txt", "a much longer old content"}, {"sub/old.bin", std::string(400000, 'o')}},
         {{"old.txt", bytesOf("new")}, {"sub/old.bin", big}},
         {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts without a target folder, so files of the case before cannot be counted,
        // and the first case shows that the job makes the folder itself.
        fs::remove_all(out);
        for (const auto& [name, text] : c.before) dir.write("out/" + name, text);
        BytesUnzip job(zipBytes(dir, c.entries, c.folders), out);
        // Stops here on failure, since the checks below would only repeat that the files are
        // missing.
        ASSERT_EQ(finish(job), BytesUnzip::Done) << job.failure();
        EXPECT_EQ(job.failure(), "");
        // Counting the regular files catches extras that a lookup by name would miss. In the "p/"
        // case the count is 3: two unpacked files and the keep.txt that was there before.
        size_t regular = 0;
        for (const auto& item : fs::recursive_directory_iterator(out)) regular += item.is_regular_file();
        EXPECT_EQ(regular, c.files.size());
        for (const auto& [name, bytes] : c.files) EXPECT_EQ(testutil::readFile(out + name), bytes) << name;
        for (const auto& folder : c.onlyFolders) EXPECT_TRUE(fs::is_directory(out + folder)) << folder;
    }
}

TEST_F(BytesUnzipTest, AnArchiveWithSizesBehindItsDataUnpacks) {
    // Streaming writers (libarchive here) put an entry's sizes and checksum in a descriptor
    // after its data; such an archive is as valid as any other.
    const std::vector<uint8_t> streamed = {
        0x50, 0x4b, 0x03, 0x04, 0x14, 0x00, 0x08, 0x00, 0x08, 0x00, 0x38, 0x43, 0x98, 0x5d, 0x00, 0x00, 0x00,
        0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x05, 0x00, 0x20, 0x00, 0x61, 0x2e, 0x74, 0x78,
        0x74, 0x55, 0x54, 0x0d, 0x00, 0x07, 0x0d, 0xd7, 0x2c, 0x6b, 0x0d, 0xd7, 0x2c, 0x6b, 0x0d, 0xd7, 0x2c,
        0x6b, 0x75, 0x78, 0x0b, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0xcb,
        0x48, 0xcd, 0xc9, 0xc9, 0xe7, 0x02, 0x00, 0x50, 0x4b, 0x07, 0x08, 0x20, 0x30, 0x3a, 0x36, 0x08, 0x00,
        0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x50, 0x4b, 0x01, 0x02, 0x14, 0x03, 0x14, 0x00, 0x08, 0x00, 0x08,
        0x00, 0x38, 0x43, 0x98, 0x5d, 0x20, 0x30, 0x3a, 0x36, 0x08, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00,
        0x05, 0x00, 0x20, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xa4, 0x81, 0x00, 0x00, 0x00,
        0x00, 0x61, 0x2e, 0x74, 0x78, 0x74, 0x55, 0x54, 0x0d, 0x00, 0x07, 0x0d, 0xd7, 0x2c, 0x6b, 0x0d, 0xd7,
        0x2c, 0x6b, 0x0d, 0xd7, 0x2c, 0x6b, 0x75, 0x78, 0x0b, 0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04,
        0x00, 0x00, 0x00, 0x00, 0x50, 0x4b, 0x05, 0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x53,
        0x00, 0x00, 0x00, 0x5b, 0x00, 0x00, 0x00, 0x00, 0x00};
    BytesUnzip job(std::make_shared<std::vector<uint8_t>>(streamed), out);
    ASSERT_EQ(finish(job), BytesUnzip::Done) << job.failure();
    EXPECT_EQ(testutil::readFile(out + "a.txt"), bytesOf("hello\n"));
}

TEST_F(BytesUnzipTest, AnEmptyArchiveIsDoneWithoutCreatingAnything) {
    // libzip writes no file for an archive without entries; this is the whole of one: the end
    // record of an empty central directory.
    std::vector<uint8_t> empty(22, 0);
    // Copies the four signature bytes without the literal's terminator. The 18 zero bytes left
    // over state no entries and a directory of size 0.
    std::copy_n("PK\5\6", 4, empty.begin());
    BytesUnzip job(std::make_shared<std::vector<uint8_t>>(empty), out);
    EXPECT_EQ(finish(job), BytesUnzip::Done) << job.failure();
    // Success alone does not make the target folder; it takes an entry to do that.
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

TEST_F(BytesUnzipTest, NoArchiveBytesIsStateTwo) {
    // A null pointer is a state of its own, NoArchive. A vector that exists but holds no bytes
    // ends in Failed instead, as DamagedOrForeignBytesFail shows.
    BytesUnzip job(nullptr, out);
    EXPECT_EQ(finish(job), BytesUnzip::NoArchive);
    EXPECT_FALSE(fs::exists(dir.file("out")));
}

// Archives that fail: what is refused, and what stays on disk.
TEST_F(BytesUnzipTest, UnsafeNamesAndDamageFailBeforeTheEntryIsWritten) {
    // Where "../escape.txt" would land: `out` is a folder directly below the temp folder, so one
    // step up reaches this path.
    std::string outside = dir.file("escape.txt");
    struct Case {
        const char* what;
        std::vector<ZipEntry> entries;
        std::vector<std::string> written;     // entries before the bad one, on disk
        std::vector<std::string> notWritten;  // paths below the temp folder that must not exist
        const char* failureHas;
    };
    // Entries are handled in archive order and the first bad name ends the job. In the first case
    // first.txt is on disk, ../escape.txt is refused and later.txt is never reached. The
    // "made/../../escape.txt" case shows that the whole name is judged before any of its folders
    // is created.
    const Case cases[] = {
        {"a \"..\" name",
         {{"first.txt", bytesOf("1"), false},
          {"../escape.txt", bytesOf("x"), false},
          {"later.txt", bytesOf("2"), false}},
         {"first.txt"},
         {"escape.txt", "out/later.txt"},
         "\"..\""},
        {"a \"..\" inside the folder part makes no folder",
         {{"made/../../escape.txt", bytesOf("x"), true}},
         {},
         {"escape.txt", "out/made"},
         "\"..\""},
        {"a \"..\" folder entry",
         {{"ok.txt", bytesOf("1"), false}, {"../escape.txt/", {}, false}},
         {"ok.txt"},
         {"escape.txt"},
         "\"..\""},
        {"a backslash \"..\"",
         {{"..\\escape.txt", bytesOf("x"), false}},
         {},
         {"escape.txt", "out/..\\escape.txt"},
         "\"..\""},
        {"an absolute name",
         {{"first.txt", bytesOf("1"), false}, {outside.substr(1).insert(0, "/"), bytesOf("x"), false}},
         {"first.txt"},
         {"escape.txt"},
         "absolute"},
        {"a drive name", {{"C:escape.txt", bytesOf("x"), false}}, {}, {"out/C:escape.txt"}, "absolute"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        // The file lies outside `out`, so clearing the target would not remove one left by an
        // earlier case.
        fs::remove(outside);
        BytesUnzip job(zipBytes(dir, c.entries), out);
        ASSERT_EQ(finish(job), BytesUnzip::Failed);
        EXPECT_NE(job.failure().find(c.failureHas), std::string::npos) << job.failure();
        // A failed job does not roll back: what was unpacked before the bad entry stays.
        for (const auto& name : c.written) EXPECT_TRUE(fs::is_regular_file(out + name)) << name;
        // These names are relative to the temp folder, not to the target, so that they can point
        // outside it; paths inside carry "out/".
        for (const auto& name : c.notWritten) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
    }
}

TEST_F(BytesUnzipTest, DamagedOrForeignBytesFail) {
    std::string payload(5000, 'A');
    // Stored, not deflated, so that the payload appears literally in the archive and can be found
    // and altered below.
    auto good = zipBytes(dir, {{"a.txt", bytesOf(payload), false}});
    // A copy of the bytes, because `good` is still needed intact for the two shortened archives.
    auto withCrcDamage = std::make_shared<std::vector<uint8_t>>(*good);
    auto at = std::search(withCrcDamage->begin(), withCrcDamage->end(), payload.begin(), payload.end());
    ASSERT_NE(at, withCrcDamage->end());
    // One changed byte inside the data leaves every header and the recorded checksum as they were,
    // so the archive opens and the fault shows only when the entry is read.
    at[100] = 'B';
    // A zip's directory stands at its end, so the first half has none.
    auto truncated = std::make_shared<std::vector<uint8_t>>(good->begin(), good->begin() + good->size() / 2);
    // The end record takes 22 bytes when there is no archive comment; cutting 10 leaves 12 of
    // them, too few to be recognised.
    auto noEnd = std::make_shared<std::vector<uint8_t>>(good->begin(), good->end() - 10);
    // Run on the spot to give one value. It calls libzip directly because the entry needs
    // encryption set on it.
    auto withPassword = [&] {
        std::string path = dir.file("locked.zip");
        int code = 0;
        zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
        // The last argument 0 leaves the buffer with the caller. libzip reads it only in
        // zip_close, so `payload` has to live until then.
        zip_source_t* source = zip_source_buffer(archive, payload.data(), payload.size(), 0);
        zip_int64_t index = zip_file_add(archive, "secret.txt", source, 0);
        EXPECT_EQ(zip_file_set_encryption(archive, static_cast<zip_uint64_t>(index), ZIP_EM_AES_256, "pw"),
                  0);
        // The file is written by this call; reading it back any earlier would find no archive.
        EXPECT_EQ(zip_close(archive), 0);
        return std::make_shared<std::vector<uint8_t>>(testutil::readFile(path));
    }();
    struct Case {
        const char* what;
        BytesUnzip::Bytes bytes;
        const char* failureHas;
    };
    const Case cases[] = {
        {"entry data that fails its checksum", withCrcDamage, "damaged"},
        {"an entry behind a password", withPassword, "cannot read entry \"secret.txt\""},
        {"an archive cut in half", truncated, "not a readable zip"},
        {"an archive without the end of its directory", noEnd, "not a readable zip"},
        {"text", std::make_shared<std::vector<uint8_t>>(bytesOf("PK\3 not really a zip archive")),
         "not a readable zip"},
        {"no bytes at all", std::make_shared<std::vector<uint8_t>>(), "no bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BytesUnzip job(c.bytes, out);
        ASSERT_EQ(finish(job), BytesUnzip::Failed);
        EXPECT_NE(job.failure().find(c.failureHas), std::string::npos) << job.failure();
    }
}

TEST_F(BytesUnzipTest, DiskErrorsFailAndNeverWriteThroughALink) {
    std::string outside = dir.write("outside.txt", "untouched");
    struct Case {
        const char* what;
        // Sets up the obstacle. It is run inside the loop, after the target has been cleared,
        // since clearing would remove the obstacle again.
        std::function<void()> prepare;
        std::vector<ZipEntry> entries;
    };
    const Case cases[] = {
        {"a file where a folder must go",
         [&] { dir.write("out/x", "file"); },
         {{"x/y.txt", bytesOf("y"), false}}},
        {"a folder where the file must go",
         [&] { fs::create_directories(out + "d/e"); },
         {{"d/e", bytesOf("e"), false}}},
        {"a link at the file's place",
         [&] {
             // The link needs its folder to exist, and the loop has just removed it.
             fs::create_directories(out);
             fs::create_symlink(outside, out + "link.txt");
         },
         {{"link.txt", bytesOf("through the link"), false}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fs::remove_all(out);
        c.prepare();
        BytesUnzip job(zipBytes(dir, c.entries), out);
        ASSERT_EQ(finish(job), BytesUnzip::Failed);
        EXPECT_NE(job.failure().find("cannot create"), std::string::npos) << job.failure();
    }
    // Following the link would have replaced this text, so the job has to refuse the link itself
    // and not merely report an error.
    EXPECT_EQ(textOf(outside), "untouched");
}

TEST_F(BytesUnzipTest, AJobOutlivesItsDisposedOrDroppedOwner) {
    // The first entry is large so that the jobs are likely still at work when their owners go;
    // last.txt shows that they reached the end.
    auto bytes = zipBytes(dir, {{"big.bin", everyByte(2000000), true}, {"last.txt", bytesOf("last"), false}});
    { BytesUnzip dropped(bytes, dir.file("dropped") + "/"); }
    BytesUnzip disposed(bytes, out);
    // Disposing does not cancel: the job still reaches Done and writes all its files.
    disposed.dispose();
    EXPECT_EQ(finish(disposed), BytesUnzip::Done);
    EXPECT_EQ(textOf(out + "last.txt"), "last");
    // Nobody is left to poll the dropped job, so waiting for the pool is the way to know that it
    // has ended.
    engine.engine.workers().join();  // the dropped owner's job ends with the pool
    EXPECT_EQ(textOf(dir.file("dropped/last.txt")), "last");
    // `disposed` is still alive here, so the count of 1 shows that the reference is given up when
    // the job finishes, not when its owner is destroyed.
    EXPECT_EQ(bytes.use_count(), 1) << "finished jobs let go of the archive";
}

TEST_F(BytesUnzipTest, TheJobRunsOnceWhoeverRunsIt) {
    auto bytes = zipBytes(dir, {{"a/b.txt", bytesOf("b"), true}});
    BytesUnzip job(bytes, out);
    job.UnzipResource();  // here, or not at all when the pool was first
    // Still needed after the direct call: if a pool thread took the job first, the call returns at
    // once while that thread may be in the middle of unpacking.
    EXPECT_EQ(finish(job), BytesUnzip::Done);
    EXPECT_EQ(textOf(out + "a/b.txt"), "b");
    // With the output gone, a second run would give itself away by making the folder again.
    fs::remove_all(out);
    job.UnzipResource();  // taken already: nothing happens
    EXPECT_FALSE(fs::exists(out));
}

TEST_F(BytesUnzipTest, JobsRunSideBySideOnThePool) {
    std::vector<std::unique_ptr<BytesUnzip>> jobs;
    for (int i = 0; i < 16; ++i) {
        // Even numbers are deflated and odd ones stored, so both ways of reading run at the same
        // time. Each call reuses the same archive path, which works because the bytes are in
        // memory before it returns.
        auto bytes =
            zipBytes(dir, {{"n/" + std::to_string(i) + ".txt", bytesOf(std::to_string(i * i)), i % 2 == 0}});
        jobs.push_back(std::make_unique<BytesUnzip>(bytes, dir.file("job" + std::to_string(i)) + "/"));
    }
    // All jobs were started before the first wait. Each has its own folder and content, such as
    // job5/n/5.txt holding "25", so a mix-up between jobs would show.
    for (int i = 0; i < 16; ++i) {
        ASSERT_EQ(finish(*jobs[i]), BytesUnzip::Done);
        EXPECT_EQ(textOf(dir.file("job" + std::to_string(i) + "/n/" + std::to_string(i) + ".txt")),
                  std::to_string(i * i));
    }
}

TEST_F(BytesUnzipTest, AFailureIsLoggedAsOneLine) {
    std::vector<std::string> lines;
    int id = engine.engine.log().subscribeThreaded(
        [&](const std::string& message, const std::string&, engine::LogType) { lines.push_back(message); });
    BytesUnzip job(zipBytes(dir, {{"../escape.txt", bytesOf("x"), false}}), out);
    ASSERT_EQ(finish(job), BytesUnzip::Failed);
    engine.engine.log().unsubscribe(id);
    // The list takes every message logged while subscribed, so this also shows that nothing else
    // was logged.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "BytesUnzip: unpacking into " + out + " failed: " + job.failure());
}

}  // namespace
