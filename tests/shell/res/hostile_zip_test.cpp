/*
 * Checks that a zip job refuses archives that would write through symbolic links, unpack past the
 * size limit or read the same bytes for two entries, and that harmless archives still unpack. The
 * first tests call firstOverlap and readEntrySpans directly. The fixture tests build small
 * archives with zipBytes, damage header fields in a copy through edited, run a BytesUnzip job to
 * its end with finish and compare the folders on disk. The size limit is static state shared by
 * all jobs, so a test that lowers it holds a SizeLimitFor while its jobs run.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>

#include "shell/res/ZipEntrySpans.h"
#include "tests/shell/res/UnzipFixture.h"

namespace {

namespace fs = std::filesystem;
using engine::test::bytesOf;
using engine::test::ZipEntry;
using restest::finish;
using restest::textOf;
using restest::zipBytes;

// Spans are half-open: {0, 10} and {10, 20} only touch, while {10, 21} and {0, 11} share byte 10.
// The last case catches a search that compares only neighbours in order of start, since {5, 6}
// would then hide behind the long span in front of it.
TEST(ZipEntrySpans, EntriesThatShareABytesOverlap) {
    struct Case {
        const char* what;
        std::vector<ZipEntrySpan> spans;
        // Positions in the list as it was passed in, lower one first, even when the later span
        // starts earlier in the file. Callers can use them to look up entry names.
        std::optional<std::pair<size_t, size_t>> overlap;
    };
    const Case cases[] = {
        {"none", {}, std::nullopt},
        {"back to back", {{0, 10}, {10, 20}, {20, 21}}, std::nullopt},
        {"out of order, apart", {{50, 60}, {0, 10}, {10, 40}}, std::nullopt},
        {"the same span twice", {{0, 10}, {30, 40}, {0, 10}}, std::pair<size_t, size_t>{0, 2}},
        {"one byte shared", {{10, 21}, {0, 11}}, std::pair<size_t, size_t>{0, 1}},
        {"one inside a long one, found past a short one",
         {{0, 100}, {100, 110}, {5, 6}},
         std::pair<size_t, size_t>{0, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(firstOverlap(c.spans), c.overlap);
    }
}

// Reads four bytes with the lowest first. The top byte is cast before its shift because a uint8_t
// is promoted to int, where 0x80 << 24 would not fit. There is no bounds check, so the caller must
// keep at + 4 within the vector.
uint32_t fieldAt(const std::vector<uint8_t>& bytes, size_t at) {
    return bytes[at] | bytes[at + 1] << 8 | bytes[at + 2] << 16 | static_cast<uint32_t>(bytes[at + 3]) << 24;
}

// Writes in the order fieldAt reads: 1000 is 0x3E8 and becomes E8 03 00 00. It overwrites in place
// and keeps the length, so offsets found before an edit stay valid after it.
void setField(std::vector<uint8_t>& bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<uint8_t>(value >> (8 * i));
}

// Where the central directory record of each entry starts, in order.
std::vector<size_t> centralRecords(const std::vector<uint8_t>& bytes) {
    std::vector<size_t> records;
    // The sum stands on the left because size() - 4 would wrap around for a vector shorter than
    // four bytes.
    for (size_t at = 0; at + 4 <= bytes.size(); ++at)
        if (fieldAt(bytes, at) == 0x02014b50) records.push_back(at);
    return records;
}

// The offsets of a central record's fields, and of its entry's local header's.
constexpr size_t centralCompressedSize = 20, centralSize = 24, centralLocalOffset = 42, localSize = 22;

// An archive edited by hand after libzip wrote it.
BytesUnzip::Bytes edited(const BytesUnzip::Bytes& archive,
                         const std::function<void(std::vector<uint8_t>&)>& edit) {
    // The edit works on a copy, so the archive passed in keeps its bytes.
    auto bytes = std::make_shared<std::vector<uint8_t>>(*archive);
    edit(*bytes);
    return bytes;
}

// The one file of a real archive that Info-ZIP wrote with zip64 records (`zip -fz`): "a.txt"
// holding "hello\n", its size in a zip64 extra field and its directory behind a zip64 end record.
const std::vector<uint8_t> zip64Archive = {
    0x50, 0x4b, 0x03, 0x04, 0x2d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7d, 0x4f, 0x24, 0x5e, 0x20, 0x30, 0x3a,
    0x36, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0x05, 0x00, 0x30, 0x00, 0x61, 0x2e, 0x74, 0x78,
    0x74, 0x55, 0x54, 0x09, 0x00, 0x03, 0x9e, 0x6d, 0x3b, 0x6b, 0x9e, 0x6d, 0x3b, 0x6b, 0x75, 0x78, 0x0b,
    0x00, 0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x10, 0x00, 0x06,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x06, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x68, 0x65,
    0x6c, 0x6c, 0x6f, 0x0a, 0x50, 0x4b, 0x01, 0x02, 0x1e, 0x03, 0x2d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x7d,
    0x4f, 0x24, 0x5e, 0x20, 0x30, 0x3a, 0x36, 0x06, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff, 0x05, 0x00,
    0x24, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0xa4, 0x81, 0x00, 0x00, 0x00, 0x00, 0x61,
    0x2e, 0x74, 0x78, 0x74, 0x55, 0x54, 0x05, 0x00, 0x03, 0x9e, 0x6d, 0x3b, 0x6b, 0x75, 0x78, 0x0b, 0x00,
    0x01, 0x04, 0x00, 0x00, 0x00, 0x00, 0x04, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x08, 0x00, 0x06, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x4b, 0x06, 0x06, 0x2c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x1e, 0x03, 0x2d, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x57, 0x00, 0x00, 0x00, 0x00,
    0x00, 0x00, 0x00, 0x59, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x50, 0x4b, 0x06, 0x07, 0x00, 0x00,
    0x00, 0x00, 0xb0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x50, 0x4b, 0x05,
    0x06, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x57, 0x00, 0x00, 0x00, 0xff, 0xff, 0xff, 0xff,
    0x00, 0x00};

TEST(ZipEntrySpans, SpansRunFromTheLocalHeaderToTheEndOfTheData) {
    testutil::TempDir dir;
    auto archive = zipBytes(dir, {{"a.txt", bytesOf("alpha"), false}, {"bb.txt", bytesOf("beta!!"), false}});
    std::vector<size_t> records = centralRecords(*archive);
    ASSERT_EQ(records.size(), 2u);
    // The expected start comes from the archive's own directory record, so the test does not
    // depend on how many bytes the writer puts into a local header.
    uint32_t second = fieldAt(*archive, records[1] + centralLocalOffset);
    std::vector<ZipEntrySpan> spans = readEntrySpans(*archive);
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].begin, 0u);
    // Not an equality: bytes that belong to neither span may lie between the first entry's data
    // and the next header.
    EXPECT_LE(spans[0].end, second);
    EXPECT_EQ(spans[1].begin, second);
    EXPECT_EQ(spans[1].end, records[0]) << "the second entry's data ends where the directory begins";

    std::vector<ZipEntrySpan> zip64 = readEntrySpans(zip64Archive);
    ASSERT_EQ(zip64.size(), 1u);
    EXPECT_EQ(zip64[0].begin, 0u);
    EXPECT_EQ(zip64[0].end, 0x59u) << "where its directory begins";

    // Thirty zero bytes hold no directory at all. That must be an error and not an empty list,
    // which would look like an archive without overlaps.
    EXPECT_THROW(readEntrySpans(std::vector<uint8_t>(30, 0)), std::runtime_error);
    auto pastTheEnd =
        edited(archive, [&](auto& bytes) { setField(bytes, records[1] + centralCompressedSize, 1000); });
    // The second entry now claims 1000 bytes of data, more than the whole archive has. The span
    // must be refused, not cut down to fit.
    EXPECT_THROW(readEntrySpans(*pastTheEnd), std::runtime_error);
}

// Lowers the unpacking limit for one test.
struct SizeLimitFor {
    // The limit is static, so it holds for any job that runs while this object lives.
    explicit SizeLimitFor(uint64_t maxBytes) { BytesUnzip::sizeLimit.maxBytes = maxBytes; }
    // Puts back the default limit, not the one found at construction, so two of these must not be
    // nested. As a destructor it also runs when a failed ASSERT leaves the test early.
    ~SizeLimitFor() { BytesUnzip::sizeLimit = {}; }
};

class HostileZipTest : public ::testing::Test {
protected:
    restest::UnzipEngine engine;
    testutil::TempDir dir;
    // Members are initialised in order of declaration, so `dir` has to come before the paths built
    // from it. The slash at the end lets tests append entry names directly.
    std::string out = dir.file("out") + "/";
    std::string outside = dir.file("outside");

    // Every file and folder below `root`, with the text of the files.
    static std::map<std::string, std::string> treeOf(const std::string& root) {
        std::map<std::string, std::string> tree;
        // The iterator does not descend into linked folders, so files behind a link are not
        // listed. It throws if `root` does not exist.
        for (const auto& item : fs::recursive_directory_iterator(root)) {
            std::string name = fs::relative(item.path(), root).string();
            // The link check comes first because is_directory follows links and would report a
            // link to a folder as "folder".
            tree[name] = item.is_symlink()     ? "link"
                         : item.is_directory() ? "folder"
                                               : textOf(item.path().string());
        }
        return tree;
    }
};

TEST_F(HostileZipTest, HostileArchivesFailAndWriteNothingOutside) {
    // The limit applies to the sum of the declared sizes: 600 + 401 = 1001 is one byte too many.
    SizeLimitFor limit(1000);
    const std::string bomb(200000, 'A');
    // Both headers are changed to the same 1000 bytes, which is within the limit. The declared
    // size therefore passes, and the job can only fail once the data, really 200000 bytes, grows
    // past it.
    auto lying = edited(zipBytes(dir, {{"bomb.txt", bytesOf(bomb), true}}), [](auto& bytes) {
        size_t central = centralRecords(bytes).at(0);
        setField(bytes, central + centralSize, 1000);
        setField(bytes, fieldAt(bytes, central + centralLocalOffset) + localSize, 1000);
    });
    // Two directory records naming different files that read the same data.
    auto sameData =
        edited(zipBytes(dir, {{"a.txt", bytesOf("first"), false}, {"b.txt", bytesOf("other"), false}}),
               [](auto& bytes) { setField(bytes, centralRecords(bytes).at(1) + centralLocalOffset, 0); });
    // The first entry's data reaches over the second's local header into its data.
    auto covering =
        edited(zipBytes(dir, {{"a.txt", bytesOf("first"), false}, {"b.txt", bytesOf("other"), false}}),
               [](auto& bytes) {
                   std::vector<size_t> records = centralRecords(bytes);
                   // The text "first" has 5 bytes, so a size of 40 reaches far beyond the entry's
                   // own data.
                   setField(bytes, records[0] + centralCompressedSize, 40);
               });
    // create_symlink does not make missing folders, and the loop has just deleted `out`, so the
    // link's parents are created first.
    auto link = [&](const std::string& target, const std::string& at) {
        fs::create_directories(fs::path(out + at).parent_path());
        fs::create_symlink(target, out + at);
    };
    struct Case {
        const char* what;
        // Called in the loop after the folders are reset; links made while the table is built
        // would be deleted again.
        std::function<void()> prepare;
        BytesUnzip::Bytes archive;
        const char* failureHas;
        // Listing "out" itself means the archive must be refused before even the extraction folder
        // is created.
        std::vector<std::string> notWritten;  // below the temp folder
    };
    const Case cases[] = {
        {"a link to an outside folder at the entry's folder",
         [&] { link(outside + "/dir", "dirlink"); },
         zipBytes(dir, {{"dirlink/x.txt", bytesOf("x"), false}}),
         "symbolic link",
         {"outside/dir/x.txt"}},
        {"a link deeper in the entry's folders",
         [&] { link(outside + "/dir", "a/b/dirlink"); },
         zipBytes(dir, {{"a/b/dirlink/new/x.txt", bytesOf("x"), true}}),
         "symbolic link",
         {"outside/dir/new", "out/a/b/dirlink/new"}},
        {"a folder entry through a link",
         [&] { link(outside + "/dir", "dirlink"); },
         zipBytes(dir, {}, {"dirlink/made/"}),
         "symbolic link",
         {"outside/dir/made"}},
        {"a link to a folder of the extraction folder itself",
         [&] {
             // Even a link that stays inside the extraction folder is refused. Its target exists,
             // so the failure is not due to a dangling link.
             fs::create_directories(out + "real");
             link(out + "real", "alias");
         },
         zipBytes(dir, {{"alias/x.txt", bytesOf("x"), false}}),
         "symbolic link",
         {"out/real/x.txt"}},
        {"a link as the last component",
         [&] { link(outside + "/file.txt", "file.txt"); },
         zipBytes(dir, {{"file.txt", bytesOf("through the link"), false}}),
         "symbolic link",
         {}},
        {"a dangling link as the last component",
         [&] { link(outside + "/absent.txt", "new.txt"); },
         zipBytes(dir, {{"new.txt", bytesOf("x"), false}}),
         "symbolic link",
         {"outside/absent.txt"}},
        {"declared sizes over the limit",
         [] {},
         zipBytes(dir, {{"a.bin", std::vector<uint8_t>(600, 1), true},
                        {"b.bin", std::vector<uint8_t>(401, 2), true}}),
         "over the limit of 1000 bytes",
         {"out"}},
        {"an entry that unpacks to more than it declares",
         [] {},
         lying,
         "more than its declared 1000 bytes",
         {"out/bomb.txt"}},
        {"two entries reading the same data", [] {}, sameData, "\"a.txt\" and \"b.txt\" overlap", {"out"}},
        {"an entry whose data covers the next one",
         [] {},
         covering,
         "\"a.txt\" and \"b.txt\" overlap",
         {"out"}},
    };
    std::vector<std::string> lines;
    int id = engine.engine.log().subscribeThreaded(
        [&](const std::string& message, const std::string&, engine::LogType) { lines.push_back(message); });
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all deletes links without following them, so each case starts from the same state
        // whatever the one before left behind.
        fs::remove_all(out);
        fs::remove_all(outside);
        dir.write("outside/file.txt", "untouched");
        fs::create_directories(outside + "/dir");
        c.prepare();
        // Taken after prepare, so that only changes made by the job count.
        const auto outsideBefore = treeOf(outside);
        lines.clear();
        BytesUnzip job(c.archive, out);
        ASSERT_EQ(finish(job), BytesUnzip::Failed);
        EXPECT_NE(job.failure().find(c.failureHas), std::string::npos) << job.failure();
        // The tree holds file texts as well as names, so overwriting "untouched" through a link is
        // noticed although that case lists no unwritten names.
        EXPECT_EQ(treeOf(outside), outsideBefore);
        for (const auto& name : c.notWritten) EXPECT_FALSE(fs::exists(dir.file(name))) << name;
        // A failed job logs exactly one line. The count is asserted before lines[0] is read.
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0], "BytesUnzip: unpacking into " + out + " failed: " + job.failure());
    }
    // The callback holds a reference to `lines`, so it must go before that vector does.
    engine.engine.log().unsubscribe(id);
}

TEST_F(HostileZipTest, ArchivesWithinTheLimitStillUnpack) {
    // The counterpart of the 1001 bytes refused above: 600 + 400 = 1000 is exactly the limit and
    // must pass.
    SizeLimitFor limit(1000);
    struct Case {
        const char* what;
        std::function<void()> prepare;
        BytesUnzip::Bytes archive;
        std::map<std::string, std::string> tree;
    };
    const Case cases[] = {
        {"declared sizes just at the limit",
         [] {},
         zipBytes(dir, {{"a/one.txt", bytesOf(std::string(600, 'a')), true},
                        {"a/two.txt", bytesOf(std::string(400, 'b')), false}}),
         {{"a", "folder"}, {"a/one.txt", std::string(600, 'a')}, {"a/two.txt", std::string(400, 'b')}}},
        {"an archive with zip64 records",
         [] {},
         std::make_shared<std::vector<uint8_t>>(zip64Archive),
         {{"a.txt", "hello\n"}}},
        {"a link beside the entries, never touched",
         [&] {
             fs::create_directories(out);
             // The target is left uncreated on purpose of the listing: fs::relative in treeOf
             // resolves links that lead somewhere, and would then not report this one as "beside".
             fs::create_symlink(dir.file("elsewhere"), out + "beside");
         },
         zipBytes(dir, {{"in/x.txt", bytesOf("x"), false}}),
         {{"beside", "link"}, {"in", "folder"}, {"in/x.txt", "x"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Except where prepare makes it, the extraction folder is missing here and the job has to
        // create it.
        fs::remove_all(out);
        c.prepare();
        BytesUnzip job(c.archive, out);
        ASSERT_EQ(finish(job), BytesUnzip::Done) << job.failure();
        // Comparing whole trees also catches files that should not be there.
        EXPECT_EQ(treeOf(out), c.tree);
    }
}

// Links are refused below the extraction folder, but the path to that folder is the caller's
// choice and may itself be a link.
TEST_F(HostileZipTest, TheExtractionFolderItselfMayBeALink) {
    fs::create_directories(dir.file("real"));
    // Named without the slash that ends `out`, since the link itself is being created here, not
    // something within it.
    fs::create_symlink(dir.file("real"), dir.file("out"));
    BytesUnzip job(zipBytes(dir, {{"sub/x.txt", bytesOf("x"), false}}), out);
    ASSERT_EQ(finish(job), BytesUnzip::Done) << job.failure();
    EXPECT_EQ(textOf(dir.file("real/sub/x.txt")), "x");
}

}  // namespace
