/*
 * Runs one set of reading checks against a file-backed and a memory-backed stream, then covers
 * what only files do: opening failures, mixed reads and writes, and subclassing. The expected
 * bytes come from a fixed formula, so a test can compute what belongs at a position without
 * keeping a reference file. In the shared checks a factory in the test parameter turns those bytes
 * into a stream, and the test then uses only the ReadStream interface. File-only tests write
 * through a stream, let it close, and inspect the result on disk separately.
 */
#include "engine/core/Stream.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <numeric>

#include "engine/core/FileStream.h"
#include "tests/engine/assets/TempDir.h"

using engine::FileMode;
using engine::FileStream;
using engine::IoError;
using engine::MemoryStream;
using engine::ReadStream;
using testing::HasSubstr;

namespace {

// Values wrap at 256: index 0 gives 7, index 1 gives 38, index 10 gives 317, stored as 61. Because
// 31 is odd, 256 consecutive bytes are all different, so data read from a slightly wrong position
// shows up as a mismatch. The pattern repeats after 256 bytes.
std::vector<uint8_t> sampleBytes(size_t n) {
    std::vector<uint8_t> bytes(n);
    for (size_t i = 0; i < n; ++i) bytes[i] = static_cast<uint8_t>(i * 31 + 7);
    return bytes;
}

// Collects from the current position until a read returns 0, so callers seek first. Short reads
// are accepted, since only the n bytes reported are appended. Reading at offset 3 rather than 0
// also checks that the stream honours the offset into the destination buffer.
std::vector<uint8_t> readInChunks(ReadStream& stream, size_t chunk) {
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(chunk + 3);
    while (size_t n = stream.read(buffer.data(), 3, chunk))
        out.insert(out.end(), buffer.begin() + 3, buffer.begin() + 3 + n);
    return out;
}

// The same reading contract holds for every stream kind.
struct StreamKind {
    const char* name;
    // Builds an open stream holding exactly the given bytes. The directory is there for kinds that
    // need a file; the memory kind ignores it.
    std::function<std::unique_ptr<ReadStream>(const testutil::TempDir&, const std::vector<uint8_t>&)> make;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to show the parameter by
// name in its messages.
void PrintTo(const StreamKind& kind, std::ostream* out) {
    *out << kind.name;
}

class ReadStreamContract : public testing::TestWithParam<StreamKind> {
protected:
    // GoogleTest builds a new fixture for each test, so tests don't share files. Streams are
    // locals of the test body and are therefore gone before the directory object is destroyed.
    testutil::TempDir dir;
};

TEST_P(ReadStreamContract, ReadsEverythingInAnyChunkSizeAndSeeks) {
    auto bytes = sampleBytes(10000);  // more than one file buffer
    auto stream = GetParam().make(dir, bytes);
    EXPECT_EQ(stream->length(), 10000);
    // 7 does not divide 10000, so the last read returns 4 bytes; 4096 leaves a final 1808; 20000
    // asks for more than the stream holds.
    for (size_t chunk : {1u, 7u, 4096u, 20000u}) {
        stream->seek(0);
        EXPECT_EQ(readInChunks(*stream, chunk), bytes) << "chunk " << chunk;
        EXPECT_EQ(stream->position(), 10000);
    }
    // Two bytes remain here, so a request for 8 returns 2 and the next one returns 0.
    stream->seek(9998);
    uint8_t buffer[8] = {};
    EXPECT_EQ(stream->read(buffer, 0, 8), 2u);
    EXPECT_EQ(buffer[0], bytes[9998]);
    EXPECT_EQ(buffer[1], bytes[9999]);
    EXPECT_EQ(stream->read(buffer, 0, 8), 0u);

    stream->seek(50000);  // past the end: nothing to read, no error
    EXPECT_EQ(stream->read(buffer, 0, 8), 0u);
    EXPECT_THROW(stream->seek(-1), IoError);
}

TEST_P(ReadStreamContract, ReadFullyStopsAtTheEnd) {
    auto stream = GetParam().make(dir, sampleBytes(100));
    std::vector<uint8_t> buffer(200);
    stream->seek(40);
    // 100 bytes less the 40 skipped leaves 60: running out of data gives a short count, not an
    // exception.
    EXPECT_EQ(stream->readFully(buffer.data(), 200), 60u);
}

TEST_P(ReadStreamContract, UseAfterCloseIsAnError) {
    auto stream = GetParam().make(dir, sampleBytes(10));
    stream->close();
    stream->close();  // closing twice is harmless
    EXPECT_FALSE(stream->isOpen());
    uint8_t buffer[4];
    EXPECT_THROW(stream->read(buffer, 0, 4), IoError);
}

INSTANTIATE_TEST_SUITE_P(
    Streams, ReadStreamContract,
    testing::Values(StreamKind{"file",
                               [](const testutil::TempDir& dir, const std::vector<uint8_t>& bytes) {
                                   return std::make_unique<FileStream>(dir.write("data.bin", bytes));
                               }},
                    StreamKind{"memory",
                               [](const testutil::TempDir&, const std::vector<uint8_t>& bytes) {
                                   return std::make_unique<MemoryStream>(bytes);
                               }}),
    [](const testing::TestParamInfo<StreamKind>& info) { return info.param.name; });

TEST(FileStream, OpenFailuresNameThePathAndTheCause) {
    testutil::TempDir dir;
    struct Case {
        std::string path;
        FileMode mode;
        const char* cause;
    };
    std::vector<Case> cases = {
        {dir.file("missing.bin"), FileMode::Read, "No such file or directory"},
        {dir.file("missing.bin"), FileMode::ReadWrite, "No such file or directory"},
        {dir.file("no/such/folder/x.bin"), FileMode::Create, "No such file or directory"},
        {dir.path().string(), FileMode::Read, "is a directory"},
    };
    for (const auto& c : cases) {
        try {
            FileStream stream(c.path, c.mode);
            // Reached only when the constructor did not throw. The failure is recorded without
            // ending the loop, so the remaining cases still run.
            ADD_FAILURE() << "opened " << c.path;
        } catch (const IoError& e) {
            EXPECT_THAT(e.what(), HasSubstr("'" + c.path + "'"));
            EXPECT_THAT(e.what(), HasSubstr(c.cause));
        }
    }
}

TEST(FileStream, WritesAndReadsBackWithInterleavedAccess) {
    testutil::TempDir dir;
    std::string path = dir.file("rw.bin");
    {
        FileStream out(path, FileMode::Create);
        auto bytes = sampleBytes(5000);
        out.write(bytes.data(), 0, bytes.size());
        EXPECT_EQ(out.length(), 5000);  // counts buffered bytes

        // read then write then read at the same handle
        out.seek(10);
        // This read moves the position from 10 to 14, so the patch lands on bytes 14 and 15 and
        // the following read must return byte 16. Buffered read-ahead must not shift either
        // position.
        uint8_t buffer[4];
        ASSERT_EQ(out.read(buffer, 0, 4), 4u);
        EXPECT_EQ(buffer[0], bytes[10]);
        const uint8_t patch[] = {0xAA, 0xBB};
        out.write(patch, 0, 2);
        ASSERT_EQ(out.read(buffer, 0, 1), 1u);
        EXPECT_EQ(buffer[0], bytes[16]);
        out.close();
    }
    auto stored = testutil::readFile(path);
    ASSERT_EQ(stored.size(), 5000u);
    EXPECT_EQ(stored[14], 0xAA);
    EXPECT_EQ(stored[15], 0xBB);
    EXPECT_EQ(stored[16], sampleBytes(5000)[16]);

    // With no mode given the file opens for reading only, so the write below must throw.
    FileStream reader(path);
    EXPECT_FALSE(reader.canWrite());
    EXPECT_THROW(reader.write(stored.data(), 0, 1), IoError);
}

TEST(FileStream, ReadWriteModeKeepsExistingContent) {
    testutil::TempDir dir;
    std::string path = dir.write("keep.bin", std::string("abcdef"));
    {
        // There is no explicit close; leaving this block destroys the stream, and the write has to
        // be on disk before the file is read back.
        FileStream stream(path, FileMode::ReadWrite);
        stream.seek(2);
        const uint8_t x = 'X';
        stream.write(&x, 0, 1);
    }
    auto stored = testutil::readFile(path);
    EXPECT_EQ(std::string(stored.begin(), stored.end()), "abXdef");
}

// A derived stream sees the position before its read and transforms by file position, which is what
// decrypting streams rely on.
class PositionXorStream : public FileStream {
public:
    using FileStream::FileStream;
    size_t read(uint8_t* buffer, size_t offset, size_t count) override {
        // Must be taken before the base read, which advances the position. With chunks of 13, the
        // second read starts at 13, so its first byte is combined with 13. Only the n bytes
        // actually read are changed.
        int64_t start = position();
        size_t n = FileStream::read(buffer, offset, count);
        for (size_t j = 0; j < n; ++j) buffer[offset + j] ^= static_cast<uint8_t>(start + j);
        return n;
    }
};

TEST(FileStream, DerivedStreamTransformsByPositionWhateverTheReadPattern) {
    testutil::TempDir dir;
    auto bytes = sampleBytes(300);
    std::vector<uint8_t> stored(bytes);
    // XOR is its own inverse, so applying the same position key here and in the stream restores
    // the original. Both sides cut the key to 8 bits, so position 256 uses 0 again.
    for (size_t i = 0; i < stored.size(); ++i) stored[i] ^= static_cast<uint8_t>(i);
    PositionXorStream stream(dir.write("xor.bin", stored));
    ReadStream& s = stream;
    for (size_t chunk : {1u, 13u, 300u}) {
        s.seek(0);
        EXPECT_EQ(readInChunks(s, chunk), bytes) << "chunk " << chunk;
    }
    // A jump straight to byte 200 must use key 200, without the earlier bytes having been read.
    s.seek(200);
    uint8_t one;
    ASSERT_EQ(s.read(&one, 0, 1), 1u);
    EXPECT_EQ(one, bytes[200]);
}

}  // namespace
