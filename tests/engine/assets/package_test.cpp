/*
 * Checks the package file format from both ends: PackageWriter builds the bytes and PackageReader
 * must return the same entries or refuse damage with a PackageError. The reader checks the header
 * and the table of contents when it is constructed, and an entry's data when that entry is read.
 * The damage tests therefore edit bytes at known offsets, and reseal the table checksum when a
 * check behind it is to be reached. CRC-32 itself is tested first, as both the format and the
 * helpers rest on it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>

#include "engine/assets/PackageReader.h"
#include "engine/assets/PackageWriter.h"
#include "engine/core/Crc32.h"
#include "engine/core/FileStream.h"
#include "tests/engine/assets/TempDir.h"

using namespace engine;
using testing::HasSubstr;

namespace {

std::vector<uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// The source name given here is what the expected messages quote as package 'test.u'.
PackageReader readerOver(std::vector<uint8_t> bytes) {
    return PackageReader(std::make_unique<MemoryStream>(std::move(bytes)), "test.u");
}

// Covers the awkward contents: binary data with a zero byte, multi-byte text, an entry with no
// data, and one name used for two kinds. Tests rely on the six entries and on LoadingGo coming
// first.
std::vector<uint8_t> samplePackage() {
    PackageWriter writer;
    writer.add("LoadingGo", EntryKind::Template, std::string_view(R"({"name":"LoadingGo"})"));
    writer.add("loadingBg", EntryKind::Texture, std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 1, 2});
    writer.add("readme", EntryKind::Text, std::string_view("héllo, wörld\n"));
    writer.add("blob", EntryKind::Bytes, std::vector<uint8_t>(5000, 0xAB));
    writer.add("empty", EntryKind::Bytes, std::vector<uint8_t>{});
    writer.add("readme", EntryKind::Bytes, std::string_view("same name, other kind"));
    return writer.toBytes();
}

// Writes the lowest byte first: 1000 in four bytes becomes E8 03 00 00. The caller must make sure
// that the whole field lies inside the vector; width can be at most 8.
void putLe(std::vector<uint8_t>& bytes, size_t at, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

// Recomputes the table checksum so that a deliberately inconsistent table reaches the later checks.
void reseal(std::vector<uint8_t>& bytes) {
    // The top byte is widened to unsigned before the shift, because a value of 0x80 or more moved
    // up 24 bits would run into the sign bit of an int.
    uint32_t tocSize = bytes[16] | bytes[17] << 8 | bytes[18] << 16 | static_cast<uint32_t>(bytes[19]) << 24;
    // The checksum covers the 12 header bytes from 8 to 19, which hold the version, entry count
    // and table size, and then goes on over the table. The signature before them and the checksum
    // field at 20 are left out.
    uint32_t crc = crc32(bytes.data() + 8, 12);
    crc = crc32(bytes.data() + packageHeaderSize, tocSize, crc);
    putLe(bytes, 20, crc, 4);
}

// Offset of the first table record's fields, for the one-entry package below.
constexpr size_t firstNameLength = packageHeaderSize;
// A record begins with a 2-byte name length, so with the 24-byte header the name starts at byte
// 26. For the name abc the kind follows at firstName + 3, the 8-byte data offset at + 4 and the
// 8-byte size at + 12.
constexpr size_t firstName = firstNameLength + 2;

// The three-letter name fixes the offsets used by the damage cases, so it cannot change without
// them.
std::vector<uint8_t> oneEntryPackage() {
    PackageWriter writer;
    writer.add("abc", EntryKind::Text, std::string_view("0123456789"));
    return writer.toBytes();
}

}  // namespace

TEST(Crc32, MatchesTheStandardCheckValueAndContinues) {
    auto data = bytesOf("123456789");
    EXPECT_EQ(crc32(data.data(), data.size()), 0xCBF43926u);
    // Passing the checksum of the first four bytes as the starting value must give the same result
    // as one pass over all nine; reseal depends on this.
    EXPECT_EQ(crc32(data.data() + 4, 5, crc32(data.data(), 4)), 0xCBF43926u);
    EXPECT_EQ(crc32(nullptr, 0), 0u);
}

TEST(PackageFormat, StartsWithTheSignatureAndIsLittleEndian) {
    auto bytes = samplePackage();
    ASSERT_GE(bytes.size(), packageHeaderSize);
    EXPECT_TRUE(std::equal(packageSignature.begin(), packageSignature.end(), bytes.begin()));
    EXPECT_TRUE(std::equal(packageMagic.begin(), packageMagic.end(), bytes.begin()));
    EXPECT_EQ(bytes[8], 1);  // version, low byte first
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[12], 6);  // entry count
    // A package without entries is just the header.
    EXPECT_EQ(PackageWriter().toBytes().size(), packageHeaderSize);
}

TEST(PackageFormat, RoundTripsEveryKindThroughMemoryAndFile) {
    testutil::TempDir dir;
    PackageWriter writer;
    writer.add("t", EntryKind::Template, std::string_view("{}"));
    writer.writeFile(dir.file("p.u"));
    // No partial file may be left behind once writeFile has returned.
    EXPECT_FALSE(std::filesystem::exists(dir.file("p.u.partial")));

    auto bytes = samplePackage();
    std::string path = dir.write("sample.u", bytes);
    std::vector<std::unique_ptr<PackageReader>> readers;
    readers.push_back(std::make_unique<PackageReader>(std::make_unique<MemoryStream>(bytes), "memory"));
    readers.push_back(std::make_unique<PackageReader>(std::make_unique<FileStream>(path), path));
    // Both streams must behave alike, so the same checks run over memory and over a file.
    for (auto& reader : readers) {
        SCOPED_TRACE(reader->source());
        ASSERT_EQ(reader->entries().size(), 6u);
        EXPECT_EQ(reader->entries()[0].name, "LoadingGo");
        EXPECT_EQ(reader->read(*reader->find("LoadingGo", EntryKind::Template)),
                  bytesOf(R"({"name":"LoadingGo"})"));
        EXPECT_EQ(reader->read(*reader->find("loadingBg", EntryKind::Texture)),
                  (std::vector<uint8_t>{0x89, 'P', 'N', 'G', 0, 1, 2}));
        EXPECT_EQ(reader->read(*reader->find("readme", EntryKind::Text)), bytesOf("héllo, wörld\n"));
        EXPECT_EQ(reader->read(*reader->find("readme", EntryKind::Bytes)), bytesOf("same name, other kind"));
        EXPECT_EQ(reader->read(*reader->find("blob", EntryKind::Bytes)), std::vector<uint8_t>(5000, 0xAB));
        EXPECT_TRUE(reader->read(*reader->find("empty", EntryKind::Bytes)).empty());
        // The kind is part of the key: an existing name asked for under another kind is not found.
        EXPECT_EQ(reader->find("blob", EntryKind::Text), nullptr);
        EXPECT_EQ(reader->find("nothing", EntryKind::Bytes), nullptr);
        EXPECT_EQ(reader->findAnyKind("loadingBg")->kind, EntryKind::Texture);
    }
}

TEST(PackageWriter, RefusesBadNames) {
    PackageWriter writer;
    writer.add("a", EntryKind::Text, std::string_view("x"));
    EXPECT_THROW(writer.add("a", EntryKind::Text, std::string_view("y")), std::invalid_argument);
    EXPECT_THROW(writer.add("", EntryKind::Text, std::string_view("y")), std::invalid_argument);
    // The name length is stored in two bytes, which can hold at most 65535.
    EXPECT_THROW(writer.add(std::string(70000, 'n'), EntryKind::Text, std::string_view("y")),
                 std::invalid_argument);
    // A refused add must leave the writer as it was, with the first entry alone.
    EXPECT_EQ(writer.entryCount(), 1u);
}

// The damage function takes an intact package by value and returns the bytes to open. The name
// becomes part of the test's name, so it must be unique and made of letters and digits.
struct DamageCase {
    const char* name;
    std::function<std::vector<uint8_t>(std::vector<uint8_t>)> damage;
    const char* message;
};

class PackageDamage : public testing::TestWithParam<DamageCase> {};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

TEST_P(PackageDamage, IsRefusedWithAClearMessage) {
    auto bytes = GetParam().damage(oneEntryPackage());
    try {
        // Constructing the reader is enough, since the header and table are checked there and no
        // entry needs to be read.
        readerOver(bytes);
        FAIL() << "damaged package was accepted";
    } catch (const PackageError& e) {
        EXPECT_THAT(e.what(), HasSubstr("package 'test.u': "));
        EXPECT_THAT(e.what(), HasSubstr(GetParam().message));
    }
}

// The order of the reader's checks decides which message appears. The HTML text has 37 bytes, more
// than the header, so it gets past the length check and fails on the signature. Cases that do not
// reseal either fail before the table checksum is compared or test that comparison itself.
INSTANTIATE_TEST_SUITE_P(
    Cases, PackageDamage,
    testing::Values(
        DamageCase{"Empty", [](auto) { return std::vector<uint8_t>{}; }, "truncated: 0 bytes"},
        DamageCase{"CutInsideHeader", [](auto b) { return decltype(b)(b.begin(), b.begin() + 10); },
                   "shorter than the 24-byte header"},
        DamageCase{"CutInHalf", [](auto b) { return decltype(b)(b.begin(), b.begin() + b.size() / 2); },
                   "table of contents ends at byte"},
        DamageCase{"DataCutOff", [](auto b) { return decltype(b)(b.begin(), b.end() - 1); },
                   "truncated: text 'abc' lies outside the file"},
        DamageCase{"NotAPackage", [](auto) { return bytesOf("<html>not found</html> and more bytes"); },
                   "not a package (bad signature)"},
        DamageCase{"EncryptedMarker",
                   [](auto b) {
                       std::copy_n("X1234", 5, b.begin());
                       return b;
                   },
                   "encryption marker"},
        DamageCase{"MagicTail",
                   [](auto b) {
                       b[6] ^= 0x01;
                       return b;
                   },
                   "bad magic"},
        DamageCase{"Version",
                   [](auto b) {
                       // The version is covered by the checksum and is not resealed here, so the
                       // reader has to report the version before it compares checksums.
                       b[8] = 9;
                       return b;
                   },
                   "unsupported format version 9"},
        DamageCase{"FlippedTableByte",
                   [](auto b) {
                       // Turns abc into Abc, still a valid name, so nothing but the checksum can
                       // tell.
                       b[firstName] ^= 0x20;
                       return b;
                   },
                   "table of contents checksum mismatch"},
        DamageCase{"FlippedCount",
                   [](auto b) {
                       // Changes the count from 1 to 3. The mismatch shows that the checksum
                       // protects the header fields as well as the table.
                       b[12] ^= 0x02;
                       return b;
                   },
                   "table of contents checksum mismatch"},
        DamageCase{"TooManyEntries",
                   [](auto b) {
                       putLe(b, 12, 1000, 4);
                       reseal(b);
                       return b;
                   },
                   "1000 entries cannot fit"},
        DamageCase{"UnknownKind",
                   [](auto b) {
                       b[firstName + 3] = 42;
                       reseal(b);
                       return b;
                   },
                   "entry 'abc' has unknown kind 42"},
        DamageCase{"OffsetInsideTable",
                   [](auto b) {
                       // Byte 3 lies in the header, where no entry's data may start.
                       putLe(b, firstName + 4, 3, 8);
                       reseal(b);
                       return b;
                   },
                   "text 'abc' starts at byte 3"},
        DamageCase{"HugeSize",
                   [](auto b) {
                       // Adding this size to the offset wraps round in 64 bits and gives offset -
                       // 1, so a check on the plain sum would accept it.
                       putLe(b, firstName + 12, ~0ull, 8);
                       reseal(b);
                       return b;
                   },
                   "lies outside the file"},
        DamageCase{"NameRunsPastTable",
                   [](auto b) {
                       putLe(b, firstNameLength, 500, 2);
                       reseal(b);
                       return b;
                   },
                   "table of contents ends inside entry 0"},
        DamageCase{"EmptyName",
                   [](auto b) {
                       // Shrinks the one name to nothing by shortening the table by three bytes.
                       std::vector<uint8_t> out(b.begin(), b.begin() + firstNameLength);
                       out.push_back(0);
                       out.push_back(0);
                       // Skips the three letters and keeps the rest of the record and the data,
                       // which all move forward by three bytes.
                       out.insert(out.end(), b.begin() + firstName + 3, b.end());
                       // Two bytes are enough to read the old table size, as a table with one
                       // short record is far below 65536 bytes.
                       putLe(out, 16, (b[16] | b[17] << 8) - 3, 4);
                       // With no name the kind sits at firstName and the offset field one byte
                       // later. The data now starts three bytes earlier, right behind the table,
                       // so the offset is corrected to leave the empty name as the one fault.
                       putLe(out, firstName + 1, packageHeaderSize + (b[16] | b[17] << 8) - 3, 8);
                       reseal(out);
                       return out;
                   },
                   "entry 0 has an empty name"}),
    [](const testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST(PackageDamage, FlippedDataByteIsFoundWhenTheEntryIsRead) {
    PackageWriter writer;
    writer.add("good", EntryKind::Bytes, std::string_view("fine"));
    writer.add("bad", EntryKind::Texture, std::string_view("soon damaged"));
    auto bytes = writer.toBytes();
    // The last entry's data ends the file, so this hits the first letter of the final "ged" in
    // "soon damaged". The table stays intact, and the reader opens the package and still delivers
    // the other entry.
    bytes[bytes.size() - 3] ^= 0x40;
    auto reader = readerOver(bytes);
    EXPECT_EQ(reader.read(*reader.find("good", EntryKind::Bytes)), bytesOf("fine"));
    try {
        reader.read(*reader.find("bad", EntryKind::Texture));
        FAIL() << "damaged entry was delivered";
    } catch (const PackageError& e) {
        EXPECT_STREQ(e.what(), "package 'test.u': texture 'bad' checksum mismatch (damaged data)");
    }
}

TEST(PackageDamage, DuplicateEntriesInATableAreRefused) {
    PackageWriter writer;
    writer.add("a", EntryKind::Text, std::string_view("1"));
    writer.add("b", EntryKind::Text, std::string_view("2"));
    auto bytes = writer.toBytes();
    // Steps over the one-letter first name, the rest of its record without the 2-byte length
    // already passed, and the length field of the second record. The assertion below confirms the
    // result.
    size_t secondName = firstName + 1 + packageTocRecordFixedSize - 2 + 2;
    ASSERT_EQ(bytes[secondName], 'b');
    bytes[secondName] = 'a';
    reseal(bytes);
    EXPECT_THAT([&] { readerOver(bytes); },
                testing::ThrowsMessage<PackageError>(HasSubstr("duplicate text 'a'")));
}
