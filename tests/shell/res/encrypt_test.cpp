// Encrypt and its streams on real files: marked and unmarked packages, the tail parameters, the
// zero key bytes, the minimum length of the path form, reads of every size and after seeks, and
// the failures of both forms.
#include "shell/res/Encrypt.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <numeric>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/PackageFormat.h"
#include "shell/res/AssetBundleEncryptStream.h"
#include "shell/res/VellStream.h"
#include "tests/shell/log/ShellTestEngine.h"
#include "tests/shell/res/EncryptedFiles.h"

namespace {

using GameLib::encrypt::AssetBundleEncryptStream;
using GameLib::encrypt::Encrypt;
using GameLib::encrypt::EncryptError;
using GameLib::encrypt::VellStream;
using shelltest::ByteAt;
using shelltest::encryptForTest;
using shelltest::packageOfLength;
using testing::HasSubstr;
using Bytes = std::vector<std::uint8_t>;

// Packages are encrypted by a test helper, decrypted as a byte array and as a file stream, and
// compared with the plain bytes. In a file of length L, the bytes at L-22 and L-21, here p and q,
// give the stretch E = 50 + p % 50 and the offset K = 8 + q % 8. The key is the name followed by
// the eight bytes from L-20-K, repeated over E bytes from position 5. The array form throws on bad
// input, while the path form logs and returns null, and it passes files below 200 bytes through
// undecrypted.
Bytes bytesOf(std::string_view s) {
    return Bytes(s.begin(), s.end());
}

Bytes fileBytes(const std::string& path) {
    std::string text = shelltest::readText(path);
    return Bytes(text.begin(), text.end());
}

// Collects the stream in reads of at most block bytes until one returns 0, so block must not be 0.
// The data goes to offset 2 of a buffer with guard bytes on both sides: for a block of 7 the
// buffer has 10 bytes, data in 2 to 8 and a guard at 9.
Bytes readAll(engine::ReadStream& stream, std::size_t block) {
    Bytes all;
    Bytes buffer(block + 3, 0xCD);
    for (;;) {
        std::size_t n = stream.read(buffer.data(), 2, block);
        if (n == 0) break;
        EXPECT_EQ(buffer[0], 0xCD);  // nothing before the offset is touched
        EXPECT_EQ(buffer[block + 2], 0xCD);
        all.insert(all.end(), buffer.begin() + 2, buffer.begin() + 2 + static_cast<std::ptrdiff_t>(n));
    }
    return all;
}

class EncryptTest : public shelltest::ShellEngineTest {
protected:
    // Returns the full path so that a call can stand directly inside EncryptResByPath.
    std::string write(const std::string& name, const Bytes& bytes) {
        std::string path = folder.root() + "/" + name;
        shelltest::writeText(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // Keeps only entries of type Error, in log order. Comparing the whole list also shows that
    // nothing further was logged.
    std::vector<std::string> errors() const {
        std::vector<std::string> lines;
        for (const auto& e : console->entries()) {
            if (e.type == engine::LogType::Error) lines.push_back(e.message);
        }
        return lines;
    }
    // A new fixture is built for each test, so a name set in one does not reach the next.
    Encrypt encrypt;
};

TEST_F(EncryptTest, MarkedMeansTheLetterAndFourDigits) {
    struct Case {
        std::string head;
        bool marked;
    };
    // The literal with the zero byte is split because "\0234" would be read as the octal escape
    // \023 followed by a 4. Its length is given because the string would otherwise end at the
    // zero.
    for (const Case& c : std::vector<Case>{
             {"X1234", true},
             {"X0000rest of the file", true},
             {"X9999", true},
             {"SHPAK", false},
             {"X123", false},
             {"", false},
             {"x1234", false},
             {"Y1234", false},
             {"X12a4", false},
             {"X/234", false},  // '/' and ':' stand right beside the digits
             {"X123:", false},
             {"X 234", false},
             {std::string("X\0"
                          "234",
                          5),
              false},
         }) {
        EXPECT_EQ(encrypt.CheckNeedEncryptRes(bytesOf(c.head)), c.marked) << c.head;
    }
    EXPECT_FALSE(encrypt.CheckNeedEncryptRes(packageOfLength(300)));
}

TEST_F(EncryptTest, ConstructorSetsTheConstants) {
    // An unset name is distinct from an empty one: the empty name is accepted for decryption
    // further down, the unset one is an error.
    EXPECT_FALSE(encrypt.encryptResName.has_value());
    EXPECT_EQ(encrypt.minLength, 200);
    EXPECT_EQ(encrypt.keylength, 8);
    EXPECT_EQ(encrypt.enlength, 50);
    EXPECT_EQ(encrypt.startEnd, 20);
    EXPECT_EQ(encrypt.headLen, 5);
    EXPECT_EQ(encrypt._plainSignature, engine::packageSignature);
    encrypt.SetEncryptResKey("名k");
    EXPECT_EQ(encrypt.encryptResName, bytesOf("名k"));
    encrypt.SetEncryptResKey("\xff");  // not UTF-8: the byte array's repair applies
    // These three bytes are U+FFFD, the replacement character, in UTF-8.
    EXPECT_EQ(encrypt.encryptResName, bytesOf("\xef\xbf\xbd"));
}

// The tail decides the key offset K and the stretch E; the name may be empty, multi-byte or
// longer than the stretch.
TEST_F(EncryptTest, EncryptResRestoresThePlainPackage) {
    struct Case {
        std::size_t length;
        std::uint8_t p, q;
        std::string name;
        // Expected K and E, worked out by hand from q and p. For 255 and 255, K = 8 + 255 % 8 = 15
        // and E = 50 + 255 % 50 = 55.
        int k, e;
    };
    for (const Case& c : std::vector<Case>{
             {200, 0, 0, "key", 8, 50},
             {200, 49, 7, "key", 15, 99},
             {201, 99, 8, "", 8, 99},
             {333, 255, 255, "密钥", 15, 55},
             {4000, 123, 3, std::string(150, 'n'), 11, 73},
             {150, 10, 1, "short", 9, 60},  // the memory form has no minimum length
         }) {
        SCOPED_TRACE(c.length);
        // The parameters are planted in the plain package, and encryption leaves them readable
        // since the stretch ends well before the tail. In the 200-byte case with E = 99 it ends at
        // 103, while p lies at 178.
        Bytes plain = packageOfLength(c.length, {{c.length - 22, c.p}, {c.length - 21, c.q}});
        Bytes marked = encryptForTest(plain, c.name);
        encrypt.SetEncryptResKey(c.name);
        ASSERT_TRUE(encrypt.CheckNeedEncryptRes(marked));
        Bytes decrypted = encrypt.EncryptRes(marked);
        // Equality covers the first five bytes too, where the marker has to give way to the plain
        // signature.
        EXPECT_EQ(decrypted, plain);
        EXPECT_EQ(encrypt.enkeyPos, c.k);
        EXPECT_EQ(encrypt.encryptLength, c.e);
        // Position 5 + E and everything behind it read exactly as stored.
        EXPECT_TRUE(std::equal(marked.begin() + 5 + c.e, marked.end(), decrypted.begin() + 5 + c.e));
        EXPECT_NE(marked[5 + c.e - 1], plain[5 + c.e - 1]) << "the stretch's last byte is encrypted";
    }
}

TEST_F(EncryptTest, UnmarkedDataComesBackAsTheSameArray) {
    Bytes plain = packageOfLength(300);
    // Taken before the move. Getting the same address back shows that unmarked data was handed
    // through without a copy.
    const std::uint8_t* storage = plain.data();
    Bytes back = encrypt.EncryptRes(std::move(plain));  // no name needed either
    EXPECT_EQ(back.data(), storage);
}

// A key byte of 0 in the file becomes the low byte of its own position: 0xE8 at 1000, 0xFF at
// 1023, and 0 again at 1024. On disk the stretch is all zeros, so the plain stretch is the key.
TEST_F(EncryptTest, ZeroKeyBytesBecomeTheLowByteOfTheirPosition) {
    struct Case {
        std::size_t length;
        std::uint8_t q;  // K = 8 + q % 8; the key bytes start at L - 20 - K
        std::size_t zeroAt;
        std::uint8_t becomes;
    };
    // The lengths place the zero at either end of the eight key bytes. 1035 with q = 7 gives K =
    // 15 and a start at 1000; 1044 with q = 0 gives K = 8 and a start at 1016, so 1023 is the last
    // key byte.
    for (const Case& c : std::vector<Case>{
             {1035, 7, 1000, 0xE8},
             {1028, 0, 1000, 0xE8},
             {1044, 0, 1023, 0xFF},
             {1052, 0, 1024, 0x00},
         }) {
        SCOPED_TRACE(c.zeroAt);
        const int k = 8 + c.q % 8;
        const std::size_t keyPos = c.length - 20 - k;
        // p is set to 0 as well, which fixes E at its minimum of 50.
        std::vector<ByteAt> set{{c.length - 22, 0}, {c.length - 21, c.q}, {c.zeroAt, 0}};
        Bytes file = packageOfLength(c.length, set);
        // With E = 50 the stretch covers positions 5 to 54, just the range zeroed here. The marker
        // is then written by hand, as this file is built directly in its stored form.
        std::fill(file.begin() + 5, file.begin() + 55, 0);
        std::copy_n("X0042", 5, file.begin());
        // Guards the table itself: a zeroAt outside the eight key bytes would test nothing and
        // make the index below wrong.
        ASSERT_LE(keyPos, c.zeroAt);
        ASSERT_LT(c.zeroAt, keyPos + 8);
        Bytes expectedKey = bytesOf("ab");
        // Mirrors the rule for zero bytes independently of the code under test. The name "ab" and
        // eight bytes make a key of 10, which is why the checks compare positions 5 to 14 and then
        // 15 to 24.
        for (std::size_t pos = keyPos; pos < keyPos + 8; ++pos) {
            expectedKey.push_back(file[pos] != 0 ? file[pos] : static_cast<std::uint8_t>(pos));
        }
        ASSERT_EQ(expectedKey[2 + c.zeroAt - keyPos], c.becomes);
        encrypt.SetEncryptResKey("ab");
        Bytes decrypted = encrypt.EncryptRes(file);
        EXPECT_EQ(Bytes(decrypted.begin() + 5, decrypted.begin() + 15), expectedKey);
        EXPECT_EQ(Bytes(decrypted.begin() + 15, decrypted.begin() + 25), expectedKey) << "the key repeats";

        auto stream = encrypt.EncryptResByPath(write("zero.u", file));
        ASSERT_NE(stream, nullptr);
        // Reads of 7 against a key of 10 start at shifting places within the key, so the stream
        // has to work out the key index from the file position.
        EXPECT_EQ(readAll(*stream, 7), decrypted);
    }
}

TEST_F(EncryptTest, PathFormExaminesFilesOfAtLeast200Bytes) {
    encrypt.SetEncryptResKey("key");
    struct Case {
        std::size_t length;
        bool decrypts;
    };
    for (const Case& c : std::vector<Case>{{199, false}, {200, true}, {201, true}}) {
        SCOPED_TRACE(c.length);
        Bytes plain = packageOfLength(c.length, {{c.length - 22, 17}});
        Bytes marked = encryptForTest(plain, "key");
        auto stream = encrypt.EncryptResByPath(write("p" + std::to_string(c.length) + ".u", marked));
        ASSERT_NE(stream, nullptr);
        // The stream's type tells whether the file was examined. At 199 bytes a plain stream comes
        // back although the file is marked.
        EXPECT_EQ(dynamic_cast<AssetBundleEncryptStream*>(stream.get()) != nullptr, c.decrypts);
        // The short file is delivered still encrypted, and the check after the loop confirms that
        // this is not logged as an error.
        EXPECT_EQ(readAll(*stream, 4096), c.decrypts ? plain : marked);
        EXPECT_EQ(encrypt.EncryptRes(marked), plain);  // in memory, every length is examined
    }
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

TEST_F(EncryptTest, PathFormPassesUnmarkedFilesThroughAsPlainStreams) {
    Bytes plain = packageOfLength(500);
    Bytes nonDigit = encryptForTest(plain, "key", 'X', "12x4");
    Bytes otherLetter = encryptForTest(plain, "key", 'Z', "1234");
    // The last two are an empty file and a bare marker. The array form throws on that marker, but
    // here the file is below the minimum length and passes through.
    for (const Bytes& file : {plain, nonDigit, otherLetter, Bytes{}, bytesOf("X1234")}) {
        auto stream = encrypt.EncryptResByPath(write("plain.u", file));  // no name set: not needed
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(dynamic_cast<AssetBundleEncryptStream*>(stream.get()), nullptr);
        EXPECT_FALSE(stream->canWrite());
        EXPECT_EQ(readAll(*stream, 100), file);
    }
    EXPECT_EQ(errors(), std::vector<std::string>{});
}

// The stream decrypts by file position: any block size, any start, re-reads from 0.
TEST_F(EncryptTest, StreamReadsOfEverySizeAndAfterSeeksMatchEncryptRes) {
    const std::size_t length = 9000;  // over two stdio buffers
    // p = 49 gives E = 99, so the stretch runs from 5 to 103 and position 104 is the first byte
    // stored as it is. The reads below are chosen around these edges.
    Bytes plain = packageOfLength(length, {{length - 22, 49}, {length - 21, 5}});
    encrypt.SetEncryptResKey("block");
    std::string path = write("blocks.u", encryptForTest(plain, "block"));
    auto stream = encrypt.EncryptResByPath(path);
    ASSERT_NE(dynamic_cast<AssetBundleEncryptStream*>(stream.get()), nullptr);
    // Checks the array form on the same file first, so a mismatch further down points to the
    // stream.
    ASSERT_EQ(encrypt.EncryptRes(fileBytes(path)), plain);

    std::vector<std::size_t> blocks(130);
    // Block sizes 1 to 130 run past both the 13-byte key and the 99-byte stretch, so block borders
    // fall at many places in each.
    std::iota(blocks.begin(), blocks.end(), 1);
    for (std::size_t b : {4095, 4096, 4097, 8999, 9000, 9001, 65536}) blocks.push_back(b);
    for (std::size_t block : blocks) {
        // One stream serves all block sizes, so it must start decrypting afresh after having been
        // read to its end.
        stream->seek(0);
        ASSERT_EQ(readAll(*stream, block), plain) << "block " << block;
    }

    struct Read {
        std::int64_t at;
        std::size_t count;
    };
    // {3, 4} crosses from the marker into the stretch, {103, 2} crosses out of it, and {103, 1}
    // and {104, 1} take the bytes on either side of that border. 9000 is the end of the file and
    // 9100 lies beyond it.
    for (const Read& r : std::vector<Read>{{0, 1},
                                           {3, 4},
                                           {4, 1},
                                           {5, 1},
                                           {6, 97},
                                           {103, 1},
                                           {103, 2},
                                           {104, 1},
                                           {105, 50},
                                           {50, 4000},
                                           {4090, 20},
                                           {8999, 1},
                                           {8990, 64},
                                           {9000, 5},
                                           {9100, 5},
                                           {0, 9000},
                                           {2, 0}}) {
        SCOPED_TRACE(r.at);
        stream->seek(r.at);
        // The extra byte is a guard: it must keep its 0xEE when the read delivers fewer bytes than
        // asked or exactly that many.
        Bytes got(r.count + 1, 0xEE);
        std::size_t n = stream->readFully(got.data(), r.count);
        // The end is tested first because the subtraction is unsigned: for 9100 it would wrap
        // round to a huge count instead of giving a negative one.
        std::size_t expect = r.at >= 9000 ? 0 : std::min<std::size_t>(r.count, length - r.at);
        ASSERT_EQ(n, expect);
        EXPECT_TRUE(std::equal(got.begin(), got.begin() + n, plain.begin() + r.at));
        EXPECT_EQ(got[n], 0xEE);
        // Past the end nothing is read and the position stays where the seek put it, so 9100
        // remains 9100.
        EXPECT_EQ(stream->position(), r.at + static_cast<std::int64_t>(n));
    }
}

TEST_F(EncryptTest, ThePackageLoadsThroughTheDecryptingStream) {
    Bytes plain = packageOfLength(2048);
    encrypt.SetEncryptResKey("pack");
    auto stream = encrypt.EncryptResByPath(write("pack.u", encryptForTest(plain, "pack")));
    ASSERT_NE(stream, nullptr);
    engine::PackageLoad load = engine::AssetPackage::loadFromStream(stream);
    ASSERT_TRUE(load) << load.error;
    EXPECT_EQ(load->loadText("hello"), "hi!");
    EXPECT_EQ(load->loadBytes("pad"), engine::AssetPackage::loadFromMemory(plain)->loadBytes("pad"));
    // Opened while the first package is still loaded. Opening the stream succeeds; it is loading a
    // second package from it that is refused.
    auto second = encrypt.EncryptResByPath(folder.root() + "/pack.u");
    EXPECT_THAT(engine::AssetPackage::loadFromStream(second).error, HasSubstr("is already loaded"))
        << "a decrypting stream counts as its file";
    // Unloading does two things checked next: it closes the stream the package read through, and
    // it releases the file so that the second stream can load.
    load->unload();
    EXPECT_FALSE(stream->isOpen()) << "the package closes the stream it read through";
    EXPECT_TRUE(engine::AssetPackage::loadFromStream(second)) << "free again once unloaded";

    // Without decryption the same file is no package.
    engine::PackageLoad raw = engine::AssetPackage::loadFromFile(folder.root() + "/pack.u");
    EXPECT_FALSE(raw);
    EXPECT_THAT(raw.error, HasSubstr("not a plain package (it carries an encryption marker)"));
}

TEST_F(EncryptTest, PathFormFailuresAreLoggedAndGiveNothing) {
    Bytes marked = encryptForTest(packageOfLength(300), "key");
    std::string markedPath = write("marked.u", marked);
    // A folder with a package's name makes opening fail for a reason other than a missing file.
    std::filesystem::create_directories(folder.root() + "/folder.u");
    struct Case {
        std::string path;
        bool setName;
        std::string error;
    };
    for (const Case& c : std::vector<Case>{
             {markedPath, false, "读取文件报错no decryption name set (call SetEncryptResKey first)"},
             {folder.root() + "/none.u", true,
              "读取文件报错cannot open file '" + folder.root() +
                  "/none.u' for reading: No such file or directory"},
             {folder.root() + "/folder.u", true,
              "读取文件报错cannot open file '" + folder.root() + "/folder.u' for reading: it is a directory"},
         }) {
        SCOPED_TRACE(c.path);
        // A new object per case, because a name once set would stay and the first case needs one
        // without.
        Encrypt fresh;
        if (c.setName) fresh.SetEncryptResKey("key");
        // Drops the errors of earlier cases, so the comparison below demands exactly one line for
        // this one.
        console->clear();
        EXPECT_EQ(fresh.EncryptResByPath(c.path), nullptr);
        EXPECT_EQ(errors(), std::vector<std::string>{c.error});
    }
}

TEST_F(EncryptTest, InMemoryFailuresPassToTheCaller) {
    Bytes longEnough = encryptForTest(packageOfLength(300), "key");
    // Long enough and properly marked, so the missing name is the one thing left to fail on.
    EXPECT_THAT([&] { encrypt.EncryptRes(longEnough); },
                testing::ThrowsMessage<EncryptError>(HasSubstr("no decryption name set")));
    encrypt.SetEncryptResKey("key");
    struct Case {
        Bytes data;
        std::string error;
    };
    Bytes stretchTooLong(60, '0');  // E = 50 + '0' % 50 = 98 > 60 - 5
    // The rest are '0' characters, so the marker's digits are valid and K = 8 puts the key bytes
    // at 60 - 20 - 8 = 32, inside the buffer. Only the stretch is then too long.
    stretchTooLong[0] = 'X';
    Bytes keyBeforeStart(30, 7);  // K = 15: the key bytes would start at -5
    std::copy_n("X1234", 5, keyBeforeStart.begin());
    // The first two are too short for p at L-22: with 21 bytes it would lie at -1. A length of 22
    // is the least that holds both parameters.
    for (const Case& c : std::vector<Case>{
             {bytesOf("X1234"), "a marked buffer of 5 bytes is too short for its parameters"},
             {bytesOf("X1234" + std::string(16, 'a')),
              "a marked buffer of 21 bytes is too short for its parameters"},
             {keyBeforeStart, "a marked buffer of 30 bytes is too short for its key bytes"},
             {stretchTooLong,
              "a marked buffer of 60 bytes is too short for its encrypted stretch of 98 bytes"},
         }) {
        EXPECT_THAT([&] { encrypt.EncryptRes(c.data); },
                    testing::ThrowsMessage<EncryptError>(HasSubstr(c.error)));
    }
}

TEST_F(EncryptTest, TheDecryptingStreamIsReadOnlyAndClosesWhenDone) {
    encrypt.SetEncryptResKey("key");
    std::string path = write("ro.u", encryptForTest(packageOfLength(300), "key"));
    auto stream = encrypt.EncryptResByPath(path);
    ASSERT_NE(stream, nullptr);
    std::uint8_t b = 0;
    EXPECT_THAT([&] { stream->write(&b, 0, 1); },
                testing::ThrowsMessage<engine::IoError>(HasSubstr("read only")));
    stream->close();
    EXPECT_THAT([&] { stream->read(&b, 0, 1); },
                testing::ThrowsMessage<engine::IoError>(HasSubstr("closed")));
    // Checked on disk, as a refused write must not have changed the file's length either.
    EXPECT_EQ(fileBytes(path).size(), 300u) << "the file is untouched";
}

TEST_F(EncryptTest, VellStreamScramblesEveryByteWithTheKeyItOpenedWith) {
    // KEY is shared by the whole process, so its value is kept here and put back at the end.
    const std::uint8_t before = VellStream::KEY.load();
    ASSERT_EQ(before, VellStream::kDefaultKey);
    Bytes plain(10000);
    for (std::size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<std::uint8_t>(i * 31);
    std::string path = folder.root() + "/vell.bin";
    // A key of 0x00 stores the bytes unchanged, and 0xFF inverts every bit.
    for (std::uint8_t key : {VellStream::kDefaultKey, std::uint8_t{0x00}, std::uint8_t{0xFF}}) {
        SCOPED_TRACE(int(key));
        VellStream::KEY = key;
        {
            // The inner block closes the writer, so its output is complete on disk before the file
            // is read back.
            VellStream out(path, engine::FileMode::Create);
            // Changed while the stream is open: if the stream looked at KEY on writing, the bytes
            // on disk would not match key. The cast lets 0xFF wrap to 0x00.
            VellStream::KEY = static_cast<std::uint8_t>(key + 1);  // later streams only
            out.write(plain.data(), 0, plain.size());
        }
        Bytes disk = fileBytes(path);
        ASSERT_EQ(disk.size(), plain.size());
        for (std::size_t i = 0; i < disk.size(); ++i) ASSERT_EQ(disk[i], plain[i] ^ key) << i;
        // KEY still holds key + 1 from above, and the reader takes its key when it opens, so it
        // has to be set back first.
        VellStream::KEY = key;
        VellStream in(path, engine::FileMode::Read, 512);
        EXPECT_EQ(readAll(in, 333), plain);
    }
    VellStream::KEY = before;
}

}  // namespace
