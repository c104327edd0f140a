/*
 * Builds packages in memory with PackageWriter, loads them through AssetPackage and checks
 * contents, error texts and the rule that a file can be loaded only once at a time. Many tests
 * share samplePackage and depend on its entry order and on its two entries that cannot be decoded.
 * The AssetPackageForms tests run once for each way of loading, and the single tests cover claims
 * on files, damage, partial reads and threads. The last group loads packages from inside a zip.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image_write.h>

#include <atomic>
#include <thread>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/PackageWriter.h"
#include "engine/core/FileStream.h"
#include "engine/gfx/ImageCodec.h"
#include "tests/engine/assets/TempDir.h"
#include "tests/engine/net/TestPackage.h"

using namespace engine;
using testing::HasSubstr;

namespace {

std::vector<uint8_t> bytesOf(std::string_view s) {
    return {s.begin(), s.end()};
}

// The red values are 0, 100, 200 across and the green values 0, 200 down, so all six pixels differ
// and a swapped row or column shows up in the comparison.
TexturePtr checkerTexture() {
    auto t = std::make_shared<Texture>(3, 2);
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) t->setPixel(x, y, {uint8_t(x * 100), uint8_t(y * 200), 7, 255});
    }
    return t;
}

// The encoder may deliver its output in several pieces, so the callback appends each one to the
// vector.
std::vector<uint8_t> greyJpeg(int width, int height, uint8_t grey) {
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 3, grey);
    std::vector<uint8_t> out;
    stbi_write_jpg_to_func(
        [](void* context, void* data, int size) {
            auto* o = static_cast<std::vector<uint8_t>*>(context);
            o->insert(o->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
        },
        &out, width, height, 3, pixels.data(), 95);
    return out;
}

// The root has no name here; LoadsEveryKindOfAsset expects it to take the entry's name,
// "LoadingGo".
const char* templateJson =
    R"({"template": true, "children": [{"name": "bgImg", "components": [{"type": "Image"}]}]})";

// Tests address entries by index, "checker" as 1 and "blob" as 4, and expect seven in total, so
// add new ones at the end and adjust the count. "broken" and "badTemplate" are stored intact and
// fail only when their content is decoded, which keeps the package itself loadable.
std::vector<uint8_t> samplePackage() {
    PackageWriter writer;
    writer.add("LoadingGo", EntryKind::Template, std::string_view(templateJson));
    writer.add("checker", EntryKind::Texture, ImageCodec::encodePng(*checkerTexture()));
    writer.add("loadingBg", EntryKind::Texture, greyJpeg(16, 8, 128));
    writer.add("notes", EntryKind::Text, std::string_view("line one\nline two\n"));
    writer.add("blob", EntryKind::Bytes, std::vector<uint8_t>{0, 1, 2, 255});
    writer.add("broken", EntryKind::Texture, std::string_view("not an image at all"));
    writer.add("badTemplate", EntryKind::Template, std::string_view("{\"children\": 5}"));
    return writer.toBytes();
}

// One way of loading a package. The test supplies both the path and the bytes, and each form uses
// the one it needs.
struct LoadForm {
    const char* name;
    std::function<PackageLoad(const std::string& path, const std::vector<uint8_t>& bytes)> load;
};

// GoogleTest finds this by argument type and prints the form's name in failure messages instead of
// the raw bytes of the struct.
void PrintTo(const LoadForm& form, std::ostream* out) {
    *out << form.name;
}

class AssetPackageForms : public testing::TestWithParam<LoadForm> {
protected:
    // A new fixture object is made for each test, so every form starts with an empty folder.
    testutil::TempDir dir;
};

TEST_P(AssetPackageForms, LoadsEveryKindOfAsset) {
    auto bytes = samplePackage();
    std::string path = dir.write("ui$loadingview.u", bytes);
    PackageLoad loaded = GetParam().load(path, bytes);
    ASSERT_TRUE(loaded) << loaded.error;
    AssetPackage& package = *loaded.package;
    EXPECT_TRUE(package.isLoaded());

    EXPECT_EQ(package.loadText("notes"), "line one\nline two\n");
    EXPECT_EQ(package.loadBytes("blob"), (std::vector<uint8_t>{0, 1, 2, 255}));
    EXPECT_EQ(package.loadBytes("notes"), bytesOf("line one\nline two\n"));  // text is bytes too

    TexturePtr checker = package.loadTexture("checker");
    ASSERT_NE(checker, nullptr);
    EXPECT_EQ(checker->width(), 3);
    EXPECT_EQ(checker->height(), 2);
    // PNG is lossless, so the pixels must match exactly.
    EXPECT_EQ(checker->pixels(), checkerTexture()->pixels());
    EXPECT_EQ(checker->name(), "checker");

    TexturePtr bg = package.loadTexture("loadingBg");
    ASSERT_NE(bg, nullptr);
    EXPECT_EQ(bg->width(), 16);
    EXPECT_EQ(bg->height(), 8);
    // JPEG is lossy, so the grey value may be off by up to 3.
    EXPECT_NEAR(bg->getPixel(5, 5).r, 128, 3);

    auto view = package.loadTemplate("LoadingGo");
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->root().name, "LoadingGo");
    ASSERT_NE(view->root().find("bgImg"), nullptr);
    EXPECT_EQ(view->root().find("bgImg")->components[0].type, "Image");

    EXPECT_TRUE(package.contains("loadingBg"));
    EXPECT_TRUE(package.contains("loadingBg", EntryKind::Texture));
    EXPECT_FALSE(package.contains("loadingBg", EntryKind::Text));
    ASSERT_EQ(package.entries().size(), 7u);
    EXPECT_EQ(package.entries()[1].name, "checker");
    EXPECT_EQ(package.entries()[1].kind, EntryKind::Texture);
}

// Two kinds of failure are kept apart: a name that is absent or of another kind gives null or
// nullopt, while an entry of the right kind whose content cannot be decoded throws with its name
// in the message.
TEST_P(AssetPackageForms, MissingAssetsAreNullAndDamagedOnesThrow) {
    auto bytes = samplePackage();
    std::string path = dir.write("p.u", bytes);
    PackageLoad loaded = GetParam().load(path, bytes);
    ASSERT_TRUE(loaded) << loaded.error;
    // absent names, and names present under another kind
    EXPECT_EQ(loaded->loadText("nothing"), std::nullopt);
    // The conversion goes one way only: a text entry can be read as bytes, but a bytes entry is
    // not available as text.
    EXPECT_EQ(loaded->loadText("blob"), std::nullopt);
    EXPECT_EQ(loaded->loadBytes("checker"), std::nullopt);
    EXPECT_EQ(loaded->loadTexture("notes"), nullptr);
    EXPECT_EQ(loaded->loadTemplate("loadingBg"), nullptr);
    EXPECT_FALSE(loaded->contains("nothing"));

    EXPECT_THAT([&] { loaded->loadTexture("broken"); },
                testing::ThrowsMessage<ImageError>(HasSubstr("image 'broken': not a PNG or JPEG file")));
    EXPECT_THAT([&] { loaded->loadTemplate("badTemplate"); },
                testing::ThrowsMessage<TemplateError>(HasSubstr("template 'badTemplate'")));
}

TEST_P(AssetPackageForms, UnloadEmptiesThePackageButKeepsLoadedAssets) {
    auto bytes = samplePackage();
    std::string path = dir.write("p.u", bytes);
    PackageLoad loaded = GetParam().load(path, bytes);
    ASSERT_TRUE(loaded) << loaded.error;
    // Taken before the unload so that the last check can show that the texture outlives the
    // package's contents.
    TexturePtr checker = loaded->loadTexture("checker");
    loaded->unload();
    loaded->unload();  // twice is harmless
    EXPECT_FALSE(loaded->isLoaded());
    EXPECT_FALSE(loaded->contains("checker"));
    EXPECT_TRUE(loaded->entries().empty());
    EXPECT_EQ(loaded->loadTexture("checker"), nullptr);
    EXPECT_EQ(loaded->loadText("notes"), std::nullopt);
    EXPECT_EQ(checker->width(), 3);
}

// Runs the three tests above with each of the four forms, twelve tests in all. The final lambda
// puts the form's name into the test name, so names must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Forms, AssetPackageForms,
    testing::Values(
        LoadForm{"file", [](const std::string& path, auto&) { return AssetPackage::loadFromFile(path); }},
        LoadForm{"memory",
                 [](auto&, const std::vector<uint8_t>& b) { return AssetPackage::loadFromMemory(b); }},
        LoadForm{"fileStream",
                 [](const std::string& path, auto&) {
                     return AssetPackage::loadFromStream(std::make_unique<FileStream>(path));
                 }},
        LoadForm{"memoryStream",
                 [](auto&, const std::vector<uint8_t>& b) {
                     return AssetPackage::loadFromStream(std::make_unique<MemoryStream>(b), "bundle");
                 }}),
    [](const testing::TestParamInfo<LoadForm>& info) { return info.param.name; });

// Follows one file through its claim: taken by the first load, refused to every further load,
// released by unload or by the last owner going away, and then free again.
TEST(AssetPackage, AFileLoadsOnceUntilUnloaded) {
    testutil::TempDir dir;
    std::string path = dir.write("ui$loadingview.u", samplePackage());
    PackageLoad first = AssetPackage::loadFromFile(path);
    ASSERT_TRUE(first) << first.error;

    // the same file, however it is reached
    std::string otherSpelling = dir.path().string() + "/./sub/../ui$loadingview.u";
    // The folder has to exist, since the system resolves "sub/.." by going through it.
    std::filesystem::create_directories(dir.path() / "sub");
    // The list is complete before the loop body runs, so all three loads are tried while the first
    // package is still loaded.
    for (const PackageLoad& again :
         {AssetPackage::loadFromFile(path), AssetPackage::loadFromFile(otherSpelling),
          AssetPackage::loadFromStream(std::make_unique<FileStream>(path))}) {
        EXPECT_FALSE(again);
        EXPECT_EQ(again.package, nullptr);
        EXPECT_THAT(again.error, HasSubstr("ui$loadingview.u' is already loaded"));
    }
    EXPECT_TRUE(first->loadTemplate("LoadingGo"));  // the first load is unaffected

    // The object stays alive here, so it is unload itself that must release the file.
    first->unload();
    PackageLoad second = AssetPackage::loadFromFile(path);
    ASSERT_TRUE(second) << second.error;
    // The reload has claimed the file anew, so a third load is refused again.
    EXPECT_FALSE(AssetPackage::loadFromFile(path));

    second.package.reset();  // dropping the last owner unloads too
    EXPECT_TRUE(AssetPackage::loadFromStream(std::make_unique<FileStream>(path)));
}

// Both packages are alive at the same moment, which two loads of one file could not be.
TEST(AssetPackage, MemoryLoadsAreNotTiedToAFile) {
    auto bytes = samplePackage();
    PackageLoad a = AssetPackage::loadFromMemory(bytes);
    PackageLoad b = AssetPackage::loadFromMemory(bytes);
    EXPECT_TRUE(a && b);
}

// Each step puts a different fault at the same path: no file, a damaged table, half a file. The
// intact file written last must then load, which it could not if one of the failures had kept its
// claim.
TEST(AssetPackage, FailedLoadsExplainAndDoNotHoldTheFile) {
    testutil::TempDir dir;
    std::string path = dir.file("p.u");

    PackageLoad missing = AssetPackage::loadFromFile(path);
    EXPECT_FALSE(missing);
    EXPECT_THAT(missing.error,
                HasSubstr("cannot open file '" + path + "' for reading: No such file or directory"));

    auto bytes = samplePackage();
    auto damaged = bytes;
    // XOR with 0xFF inverts all eight bits, so the byte is certain to change.
    damaged[30] ^= 0xFF;  // inside the table of contents
    dir.write("p.u", damaged);
    PackageLoad refused = AssetPackage::loadFromFile(path);
    EXPECT_FALSE(refused);
    EXPECT_EQ(refused.error,
              "package '" + path + "': table of contents checksum mismatch (damaged header or table)");

    dir.write("p.u", std::vector<uint8_t>(bytes.begin(), bytes.begin() + bytes.size() / 2));
    PackageLoad halved = AssetPackage::loadFromFile(path);
    EXPECT_FALSE(halved);
    EXPECT_THAT(halved.error, HasSubstr("truncated"));

    EXPECT_FALSE(AssetPackage::loadFromMemory(bytesOf("hello")));
    EXPECT_THAT(AssetPackage::loadFromMemory(bytesOf("hello"), "mem").error,
                HasSubstr("package 'mem': not a package (bad signature)"));
    EXPECT_THAT(AssetPackage::loadFromStream(nullptr, "s").error, HasSubstr("no stream given"));

    dir.write("p.u", bytes);  // the failures above left nothing claimed
    EXPECT_TRUE(AssetPackage::loadFromFile(path));
}

// Damage inside one entry goes unnoticed at load time. It surfaces only when that entry is read,
// and the others remain readable.
TEST(AssetPackage, DamagedEntryDataThrowsWhenRead) {
    auto bytes = samplePackage();
    // An undamaged load supplies the entry's offset, so the test need not know the package layout.
    PackageLoad good = AssetPackage::loadFromMemory(bytes);
    auto blob = good->entries()[4];
    ASSERT_EQ(blob.name, "blob");
    // Flips a single bit in the entry's data and leaves the table alone, so only the entry's own
    // checksum can fail.
    bytes[blob.offset + 1] ^= 0x01;
    PackageLoad loaded = AssetPackage::loadFromMemory(bytes, "mem");
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->loadText("notes"), "line one\nline two\n");
    EXPECT_THAT(
        [&] { loaded->loadBytes("blob"); },
        testing::ThrowsMessage<PackageError>(HasSubstr("package 'mem': bytes 'blob' checksum mismatch")));
}

// Counts what the package pulls through its stream.
class CountingStream : public MemoryStream {
public:
    // The package takes ownership of the stream, so the test keeps its own share of the counter to
    // read the total afterwards.
    CountingStream(std::vector<uint8_t> bytes, std::shared_ptr<std::atomic<size_t>> counter)
        : MemoryStream(std::move(bytes)), counter_(std::move(counter)) {}
    size_t read(uint8_t* buffer, size_t offset, size_t count) override {
        // Counts the bytes actually delivered, which can be fewer than requested near the end of
        // the data.
        size_t n = MemoryStream::read(buffer, offset, count);
        *counter_ += n;
        return n;
    }

private:
    std::shared_ptr<std::atomic<size_t>> counter_;
};

// The big entry holds 1,048,576 bytes while the total read must stay below 300, so reading even a
// small part of it would fail the test.
TEST(AssetPackage, StreamFormReadsOnlyTheEntriesAskedFor) {
    PackageWriter writer;
    writer.add("big", EntryKind::Bytes, std::vector<uint8_t>(1 << 20, 0x5A));
    writer.add("small", EntryKind::Text, std::string_view("tiny"));
    auto counter = std::make_shared<std::atomic<size_t>>(0);
    PackageLoad loaded =
        AssetPackage::loadFromStream(std::make_unique<CountingStream>(writer.toBytes(), counter));
    ASSERT_TRUE(loaded) << loaded.error;
    EXPECT_LT(counter->load(), 200u);  // header and table only
    EXPECT_EQ(loaded->loadText("small"), "tiny");
    EXPECT_LT(counter->load(), 300u);
}

// Four threads each read two entries 50 times from one file-backed package, 200 reads per entry.
// Reads that disturbed each other's stream position would return wrong data.
TEST(AssetPackage, EntriesCanBeReadFromSeveralThreads) {
    testutil::TempDir dir;
    std::string path = dir.write("p.u", samplePackage());
    PackageLoad loaded = AssetPackage::loadFromFile(path);
    ASSERT_TRUE(loaded) << loaded.error;
    // The threads only count mismatches; the single check follows once they have all been joined.
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 50; ++i) {
                if (loaded->loadText("notes") != "line one\nline two\n") ++wrong;
                if (loaded->loadBytes("blob")->size() != 4) ++wrong;
            }
        });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(wrong, 0);
}

}  // namespace

// Packages in an application package's streaming assets are read from inside the zip.
namespace engine {
namespace {

// The claim works for a URL into a zip as it does for a plain file: the second load is refused
// until the first package is unloaded.
TEST(AssetPackageInApplicationPackage, LoadsFromAJarUrlOnceAtATime) {
    testutil::TempDir dir;
    PackageWriter writer;
    writer.add("hello", EntryKind::Text, std::string_view("inside the apk"));
    std::string apk = dir.file("game.apk");
    test::writeZip(apk, {{"assets/ui$view.u", writer.toBytes(), true}});
    std::string url = "jar:file://" + apk + "!/assets/ui$view.u";

    PackageLoad first = AssetPackage::loadFromFile(url);
    ASSERT_TRUE(first) << first.error;
    EXPECT_EQ(first->loadText("hello"), "inside the apk");
    PackageLoad second = AssetPackage::loadFromFile(url);
    EXPECT_FALSE(second);
    EXPECT_NE(second.error.find("already loaded"), std::string::npos) << second.error;
    first->unload();
    EXPECT_TRUE(AssetPackage::loadFromFile(url));

    PackageLoad missing = AssetPackage::loadFromFile("jar:file://" + apk + "!/assets/none.u");
    EXPECT_FALSE(missing);
    EXPECT_FALSE(missing.error.empty());
}

// The two sizes are 314,572,800 and 1,073,741,824 bytes, and each must be refused with its own
// message. Peak memory may grow by less than 64 MiB, far below either size, so holding the whole
// entry in memory would fail the test.
TEST(AssetPackageInApplicationPackage, LargeEntriesThatAreNotPackagesAreNotBuffered) {
    // Within the read limit: refused at its first bytes. Over it: refused on its declared size.
    testutil::TempDir dir;
    struct Case {
        uint64_t size;
        const char* error;
    };
    for (Case c : {Case{uint64_t{300} << 20, "not a package (bad signature)"},
                   Case{uint64_t{1} << 30, "1073741824 bytes, over the limit"}}) {
        std::string apk = dir.file("bomb.apk");
        test::writeZerosZip(apk, "assets/ui$view.u", c.size);
        // Measured after the zip is written, so the memory used for writing it is not charged to
        // the load.
        const uint64_t before = test::peakResidentBytes();
        PackageLoad load = AssetPackage::loadFromFile("jar:file://" + apk + "!/assets/ui$view.u");
        EXPECT_FALSE(load);
        EXPECT_NE(load.error.find(c.error), std::string::npos) << load.error;
        EXPECT_LT(test::peakResidentBytes() - before, uint64_t{64} << 20) << "the entry was buffered";
    }
}

}  // namespace
}  // namespace engine
