#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stb_image.h>
#include <stb_image_write.h>

#include <jpeglib.h>
#include <cstdio>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "TempDir.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ImageDecoders.h"

using namespace engine;
using ::testing::HasSubstr;

namespace {

using Bytes = std::vector<uint8_t>;

void append(void* context, void* data, int size) {
    auto* out = static_cast<Bytes*>(context);
    out->insert(out->end(), static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + size);
}

// An image whose rows and columns all differ, with partly and fully transparent pixels.
Texture pattern(int w, int h) {
    Texture t(w, h, "pattern");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.setPixel(
                x, y,
                {uint8_t(x * 40), uint8_t(y * 60), uint8_t(255 - x * y), uint8_t(255 - 50 * ((x + y) % 6))});
    return t;
}

// Encoded by the library directly, so decoding is checked against bytes our encoder did not make.
Bytes rawPng(int w, int h, int channels, const std::vector<uint8_t>& data) {
    Bytes out;
    stbi_write_png_to_func(append, &out, w, h, channels, data.data(), w * channels);
    return out;
}

Bytes solidJpeg(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    std::vector<uint8_t> rgb;
    for (int i = 0; i < w * h; ++i) rgb.insert(rgb.end(), {r, g, b});
    Bytes out;
    stbi_write_jpg_to_func(append, &out, w, h, 3, rgb.data(), 95);
    return out;
}

// A JPEG written by libjpeg itself, for the layouts stb cannot write (CMYK, progressive).
Bytes libjpegImage(int w, int h, J_COLOR_SPACE space, int components, bool progressive, const Bytes& pixels,
                   const std::vector<jpeg_scan_info>& scans = {}) {
    jpeg_compress_struct info;
    jpeg_error_mgr errors;
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = w;
    info.image_height = h;
    info.input_components = components;
    info.in_color_space = space;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    if (progressive) jpeg_simple_progression(&info);
    if (!scans.empty()) {
        info.scan_info = scans.data();
        info.num_scans = int(scans.size());
    }
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<uint8_t*>(pixels.data()) + size_t(info.next_scanline) * w * components;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    Bytes out(buffer, buffer + size);
    jpeg_destroy_compress(&info);
    free(buffer);
    return out;
}

uint32_t crc32(const uint8_t* p, size_t n) {
    uint32_t c = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; ++i) {
        c ^= p[i];
        for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    }
    return ~c;
}

// Offset of the first chunk of the given type (its length field).
size_t findChunk(const Bytes& png, const char* type) {
    size_t pos = 8;
    while (pos + 8 <= png.size()) {
        uint32_t len = (uint32_t(png[pos]) << 24) | (png[pos + 1] << 16) | (png[pos + 2] << 8) | png[pos + 3];
        if (std::equal(type, type + 4, png.begin() + pos + 4)) return pos;
        pos += 12 + len;
    }
    throw std::runtime_error("chunk not found");
}

void fixCrc(Bytes& png, size_t chunk) {
    uint32_t len =
        (uint32_t(png[chunk]) << 24) | (png[chunk + 1] << 16) | (png[chunk + 2] << 8) | png[chunk + 3];
    uint32_t c = crc32(png.data() + chunk + 4, 4 + len);
    for (int i = 0; i < 4; ++i) png[chunk + 8 + len + i] = uint8_t(c >> (24 - 8 * i));
}

// Offset of the first JPEG marker FF xx (its FF byte) among the segments before the scan.
size_t findMarker(const Bytes& jpeg, uint8_t marker) {
    size_t pos = 2;
    while (pos + 4 <= jpeg.size() && jpeg[pos] == 0xFF) {
        if (jpeg[pos + 1] == marker) return pos;
        if (jpeg[pos + 1] == 0xDA) break;
        pos += 2 + ((size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3]);
    }
    throw std::runtime_error("marker not found");
}

// A Huffman table segment whose 16 code counts add up to `symbols` (> 256 is invalid), with as
// many symbol bytes after them, so that the segment length itself is consistent.
Bytes huffmanSegment(size_t symbols) {
    Bytes counts(16, 0);
    for (size_t left = symbols, i = 15; left > 0; --i) {
        counts[i] = uint8_t(std::min<size_t>(left, 255));
        left -= counts[i];
    }
    size_t length = 2 + 1 + 16 + symbols;
    Bytes segment = {0xFF, 0xC4, uint8_t(length >> 8), uint8_t(length), 0x00};
    segment.insert(segment.end(), counts.begin(), counts.end());
    for (size_t i = 0; i < symbols; ++i) segment.push_back(uint8_t(i));
    return segment;
}

// The JPEG with an extra Huffman table segment just before its first one.
Bytes withHuffmanTable(const Bytes& jpeg, const Bytes& segment) {
    Bytes out = jpeg;
    size_t at = findMarker(jpeg, 0xC4);
    out.insert(out.begin() + at, segment.begin(), segment.end());
    return out;
}

void expectRefused(const Bytes& bytes, const std::string& expectedText) {
    try {
        ImageCodec::decode(bytes, "bad.img");
        ADD_FAILURE() << "accepted damaged data, expected: " << expectedText;
    } catch (const ImageError& e) {
        EXPECT_THAT(e.what(), HasSubstr("bad.img"));
        EXPECT_THAT(e.what(), HasSubstr(expectedText));
    }
}

}  // namespace

TEST(ImageCodec, PngRoundTripKeepsEveryPixel) {
    Texture original = pattern(7, 5);
    Bytes png = ImageCodec::encodePng(original);
    ASSERT_TRUE(ImageCodec::isPng(png));
    TexturePtr decoded = ImageCodec::decode(png, "copy");
    EXPECT_EQ(decoded->width(), 7);
    EXPECT_EQ(decoded->height(), 5);
    EXPECT_EQ(decoded->name(), "copy");
    EXPECT_EQ(decoded->pixels(), original.pixels());
}

TEST(ImageCodec, PngFileRoundTripNamesTheTextureAfterTheFile) {
    TempDir dir;
    Texture original = pattern(3, 4);
    ImageCodec::writePngFile(original, dir.file("shot.png"));
    TexturePtr loaded = ImageCodec::readFile(dir.file("shot.png"));
    EXPECT_EQ(loaded->name(), "shot");
    EXPECT_EQ(loaded->pixels(), original.pixels());

    EXPECT_THROW(ImageCodec::writePngFile(original, dir.file("missing/folder/shot.png")), ImageError);
    EXPECT_THROW(ImageCodec::readFile(dir.file("nothing.png")), ImageError);
    std::filesystem::create_directories(dir.file("folder.png"));
    EXPECT_THROW(ImageCodec::readFile(dir.file("folder.png")), ImageError);
}

TEST(ImageCodec, KeepsTheFileRowOrderWithRowZeroOnTop) {
    // Top row red, bottom row blue, as the file stores them.
    Bytes png = rawPng(1, 2, 4, {255, 0, 0, 255, 0, 0, 255, 255});
    TexturePtr t = ImageCodec::decode(png);
    EXPECT_EQ(t->getPixel(0, 0), (Color32{255, 0, 0, 255}));
    EXPECT_EQ(t->getPixel(0, 1), (Color32{0, 0, 255, 255}));

    // And the encoder writes row 0 first.
    int w = 0, h = 0, n = 0;
    Bytes ours = ImageCodec::encodePng(*t);
    stbi_uc* raw = stbi_load_from_memory(ours.data(), int(ours.size()), &w, &h, &n, 4);
    ASSERT_NE(raw, nullptr);
    EXPECT_EQ(raw[0], 255);
    EXPECT_EQ(raw[6], 255);
    stbi_image_free(raw);
}

TEST(ImageCodec, ExpandsGreyAndRgbPngToOpaqueRgba) {
    TexturePtr grey = ImageCodec::decode(rawPng(2, 1, 1, {10, 200}));
    EXPECT_EQ(grey->getPixel(1, 0), (Color32{200, 200, 200, 255}));
    TexturePtr rgb = ImageCodec::decode(rawPng(1, 1, 3, {1, 2, 3}));
    EXPECT_EQ(rgb->getPixel(0, 0), (Color32{1, 2, 3, 255}));
}

TEST(ImageCodec, DecodesJpeg) {
    Bytes jpeg = solidJpeg(16, 8, 50, 120, 200);
    ASSERT_TRUE(ImageCodec::isJpeg(jpeg));
    TexturePtr t = ImageCodec::decode(jpeg, "photo");
    ASSERT_EQ(t->width(), 16);
    ASSERT_EQ(t->height(), 8);
    for (Color32 p : t->pixels()) {
        EXPECT_NEAR(p.r, 50, 3);
        EXPECT_NEAR(p.g, 120, 3);
        EXPECT_NEAR(p.b, 200, 3);
        EXPECT_EQ(p.a, 255);
    }
}

TEST(ImageCodec, RefusesDamagedPng) {
    const Bytes good = ImageCodec::encodePng(pattern(6, 6));
    size_t idat = findChunk(good, "IDAT");
    size_t ihdr = findChunk(good, "IHDR");

    expectRefused({}, "no data");
    expectRefused({'h', 'e', 'l', 'l', 'o'}, "not a PNG or JPEG");
    expectRefused(Bytes(good.begin(), good.begin() + 8), "truncated");
    expectRefused(Bytes(good.begin(), good.begin() + idat + 20), "truncated");
    expectRefused(Bytes(good.begin(), good.end() - 1), "truncated");

    Bytes flipped = good;
    flipped[idat + 10] ^= 0x40;
    expectRefused(flipped, "CRC mismatch in IDAT");

    // Consistent chunk CRCs around compressed data that is not valid: the decoder's own check.
    Bytes badZlib = good;
    badZlib[idat + 8] = 0xFF;
    badZlib[idat + 9] = 0xFF;
    fixCrc(badZlib, idat);
    expectRefused(badZlib, "cannot decode image");

    // A tiny file that claims a huge picture is refused before anything is allocated for it.
    Bytes huge = good;
    huge[ihdr + 8] = 0x00, huge[ihdr + 9] = 0x01, huge[ihdr + 10] = 0x00,
                huge[ihdr + 11] = 0x00;  // 65536 wide
    fixCrc(huge, ihdr);
    expectRefused(huge, "too large");

    Bytes noData = Bytes(good.begin(), good.begin() + idat);
    Bytes tail(good.end() - 12, good.end());  // the IEND chunk
    noData.insert(noData.end(), tail.begin(), tail.end());
    expectRefused(noData, "no IDAT");
}

TEST(ImageCodec, RefusesDamagedJpeg) {
    const Bytes good = solidJpeg(16, 16, 10, 20, 30);
    ASSERT_NO_THROW(ImageCodec::decode(good));

    expectRefused(Bytes(good.begin(), good.begin() + 3), "truncated");
    expectRefused(Bytes(good.begin(), good.begin() + good.size() / 2), "truncated");
    expectRefused(Bytes(good.begin(), good.end() - 2), "truncated");
    expectRefused({0xFF, 0xD8, 0xFF, 0xD9}, "no image scan");

    // Garbage where the second segment's marker should be.
    Bytes garbage = good;
    size_t second = 4 + ((size_t{good[4]} << 8) | good[5]);
    std::fill(garbage.begin() + second, garbage.begin() + second + 8, uint8_t{0x37});
    expectRefused(garbage, "corrupt JPEG");

    // Structure intact but a zero-sized frame header: the decoder's own check.
    Bytes zeroSize = good;
    for (size_t i = 2; i + 8 < zeroSize.size(); ++i) {
        if (zeroSize[i] == 0xFF && zeroSize[i + 1] == 0xC0) {
            zeroSize[i + 5] = zeroSize[i + 6] = zeroSize[i + 7] = zeroSize[i + 8] = 0;
            break;
        }
    }
    expectRefused(zeroSize, "image '");
}

TEST(ImageCodec, SurvivesEveryTruncationAndSingleByteDamage) {
    // Whatever the damage, the result is a texture or an ImageError: never a crash or another error.
    for (const Bytes& good : {ImageCodec::encodePng(pattern(5, 4)), solidJpeg(8, 8, 90, 10, 10)}) {
        for (size_t len = 0; len < good.size(); ++len) {
            EXPECT_THROW(ImageCodec::decode(Bytes(good.begin(), good.begin() + len)), ImageError) << len;
        }
        std::srand(7);
        for (int i = 0; i < 300; ++i) {
            Bytes damaged = good;
            damaged[std::rand() % damaged.size()] ^= uint8_t(1 + std::rand() % 255);
            try {
                ImageCodec::decode(damaged);
            } catch (const ImageError&) {
            }
        }
    }
}

TEST(ImageCodec, RefusesJpegHuffmanTablesOverTheirSymbolLimit) {
    const Bytes good = solidJpeg(16, 16, 10, 20, 30);
    // 256 symbols is the most a table may hold: still decodes (the extra table is replaced later).
    ASSERT_NO_THROW(ImageCodec::decode(withHuffmanTable(good, huffmanSegment(256))));

    for (size_t symbols : {257, 510, 16 * 255}) {
        Bytes hostile = withHuffmanTable(good, huffmanSegment(symbols));
        expectRefused(hostile, "more than 256 symbols");
        // The decoder refuses it on its own too, without the structure check before it.
        EXPECT_THROW(decodeJpeg(hostile, "bad.img"), ImageError) << symbols;
    }
    // A table whose counts promise more symbols than its segment holds.
    Bytes cut = huffmanSegment(40);
    cut[3] -= 10;
    cut.resize(cut.size() - 10);
    expectRefused(withHuffmanTable(good, cut), "corrupt JPEG Huffman table");
}

TEST(ImageCodec, RefusesHugeHeadersBeforeAllocating) {
    // 60000 x 60000 RGBA would be 13.4 GiB: refused on the header alone, for both formats.
    Bytes png = ImageCodec::encodePng(pattern(4, 4));
    size_t ihdr = findChunk(png, "IHDR");
    for (int i : {8, 12})
        png[ihdr + i] = 0, png[ihdr + i + 1] = 0, png[ihdr + i + 2] = 0xEA, png[ihdr + i + 3] = 0x60;
    fixCrc(png, ihdr);
    expectRefused(png, "image size 60000x60000 is too large");
    EXPECT_THROW(decodePng(png, "bad.img"), ImageError);

    Bytes jpeg = solidJpeg(8, 8, 1, 2, 3);
    size_t sof = findMarker(jpeg, 0xC0);
    jpeg[sof + 5] = 0xEA, jpeg[sof + 6] = 0x60, jpeg[sof + 7] = 0xEA, jpeg[sof + 8] = 0x60;
    expectRefused(jpeg, "image size 60000x60000 is too large");

    // Within each side's limit but over the memory budget together.
    EXPECT_NO_THROW(ImageCodec::checkDecodedSize(8192, 8192, "x"));
    EXPECT_THROW(ImageCodec::checkDecodedSize(16384, 8193, "x"), ImageError);
    EXPECT_THROW(ImageCodec::checkDecodedSize(0xFFFFFFFFu, 0xFFFFFFFFu, "x"), ImageError);
    EXPECT_THROW(ImageCodec::checkDecodedSize(0, 5, "x"), ImageError);
}

TEST(ImageCodec, DecodersRefuseDamageThatPassesTheStructureCheck) {
    // A JPEG whose scan is cut short but still ends in an end-of-image marker: the decoder's
    // corrupt-data warning refuses it instead of padding the picture with grey.
    Bytes good = solidJpeg(32, 32, 200, 100, 50);
    size_t sos = findMarker(good, 0xDA);
    size_t scanStart = sos + 2 + ((size_t{good[sos + 2]} << 8) | good[sos + 3]);
    Bytes cut(good.begin(), good.begin() + scanStart + 4);
    cut.insert(cut.end(), {0xFF, 0xD9});
    expectRefused(cut, "cannot decode image");

    // A PNG whose image data ends early, with consistent chunk CRCs.
    Bytes png = ImageCodec::encodePng(pattern(16, 16));
    size_t idat = findChunk(png, "IDAT");
    uint32_t len = (uint32_t(png[idat]) << 24) | (png[idat + 1] << 16) | (png[idat + 2] << 8) | png[idat + 3];
    Bytes shortPng(png.begin(), png.begin() + idat);
    Bytes chunk(png.begin() + idat, png.begin() + idat + 8 + len / 2);
    uint32_t half = len / 2;
    chunk[0] = uint8_t(half >> 24), chunk[1] = uint8_t(half >> 16), chunk[2] = uint8_t(half >> 8),
    chunk[3] = uint8_t(half);
    chunk.insert(chunk.end(), 4, 0);
    shortPng.insert(shortPng.end(), chunk.begin(), chunk.end());
    fixCrc(shortPng, idat);
    shortPng.insert(shortPng.end(), png.end() - 12, png.end());
    expectRefused(shortPng, "cannot decode image");
}

TEST(ImageCodec, DecodesGreyJpegAsOpaqueGrey) {
    std::vector<uint8_t> grey(8 * 8, 77);
    Bytes out;
    stbi_write_jpg_to_func(append, &out, 8, 8, 1, grey.data(), 95);
    TexturePtr t = ImageCodec::decode(out);
    EXPECT_NEAR(t->getPixel(3, 3).r, 77, 2);
    EXPECT_EQ(t->getPixel(3, 3).g, t->getPixel(3, 3).r);
    EXPECT_EQ(t->getPixel(3, 3).a, 255);
}

TEST(ImageCodec, DecodesEveryLayoutOfTheFuzzSeeds) {
    // Palette, 1- and 16-bit grey, grey with alpha, interlaced and tRNS PNGs written by libpng,
    // and JPEGs: each becomes a texture of its size with the expected transparency.
    int decoded = 0;
    for (const auto& file :
         std::filesystem::directory_iterator(std::string(SHELL_SOURCE_DIR) + "/fuzz/corpus/image")) {
        SCOPED_TRACE(file.path().filename().string());
        TexturePtr t = ImageCodec::readFile(file.path().string());
        std::string name = file.path().filename().string();
        if (name.ends_with(".png") && name != "rgba.png") {
            EXPECT_EQ(t->width(), 5);
            EXPECT_EQ(t->height(), 3);
        }
        bool anyTransparent = false;
        for (Color32 p : t->pixels()) anyTransparent = anyTransparent || p.a < 255;
        bool expectTransparent = name.find("trns") != std::string::npos ||
                                 name.find("alpha") != std::string::npos || name == "rgba.png";
        EXPECT_EQ(anyTransparent, expectTransparent);
        ++decoded;
    }
    EXPECT_GE(decoded, 10);
}

TEST(ImageCodec, DecodesProgressiveAndCmykJpeg) {
    Bytes rgb;
    for (int i = 0; i < 16 * 16; ++i) rgb.insert(rgb.end(), {30, 140, 220});
    TexturePtr progressive = ImageCodec::decode(libjpegImage(16, 16, JCS_RGB, 3, true, rgb));
    EXPECT_NEAR(progressive->getPixel(7, 7).r, 30, 3);
    EXPECT_NEAR(progressive->getPixel(7, 7).b, 220, 3);

    // Adobe CMYK is stored inverted (255 = no ink): full magenta and yellow ink is red.
    Bytes cmyk;
    for (int i = 0; i < 8 * 8; ++i) cmyk.insert(cmyk.end(), {255, 0, 0, 255});
    TexturePtr red = ImageCodec::decode(libjpegImage(8, 8, JCS_CMYK, 4, false, cmyk));
    Color32 p = red->getPixel(3, 3);
    EXPECT_NEAR(p.r, 255, 3);
    EXPECT_NEAR(p.g, 0, 3);
    EXPECT_NEAR(p.b, 0, 3);
    EXPECT_EQ(p.a, 255);
}

TEST(ImageCodec, RefusesProgressiveJpegWithTooManyScans) {
    // One grey component: the DC scan, then every AC coefficient on its own, first at the lowest
    // precision and refined bit by bit: 1 + 63 * 11 valid scans.
    auto scansUpTo = [](int coefficients) {
        std::vector<jpeg_scan_info> scans;
        scans.push_back({1, {0}, 0, 0, 0, 0});
        for (int k = 1; k <= coefficients; ++k) {
            scans.push_back({1, {0}, k, k, 0, 10});
            for (int al = 9; al >= 0; --al) scans.push_back({1, {0}, k, k, al + 1, al});
        }
        return scans;
    };
    Bytes grey(8 * 8);
    for (size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 3);
    ASSERT_GT(scansUpTo(63).size(), size_t(ImageCodec::maxJpegScans));
    ASSERT_LT(scansUpTo(40).size(), size_t(ImageCodec::maxJpegScans));
    EXPECT_NO_THROW(ImageCodec::decode(libjpegImage(8, 8, JCS_GRAYSCALE, 1, false, grey, scansUpTo(40))));
    expectRefused(libjpegImage(8, 8, JCS_GRAYSCALE, 1, false, grey, scansUpTo(63)),
                  "more than 500 progressive scans");
}
