// Writes the seed corpora of the fuzz targets: small, valid inputs of every kind each parser
// reads, made with our own writers, libpng, stb and libzip.
//   build/fuzz/fuzz/fuzz_make_seeds fuzz/corpus
#include <png.h>
#include <stb_image_write.h>
#include <unistd.h>
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/assets/PackageWriter.h"
#include "engine/gfx/ImageCodec.h"
#include "shell/res/EncryptedPackage.h"

namespace {

using Bytes = std::vector<uint8_t>;
namespace fs = std::filesystem;

// main sets this from its argument before the first write; both write overloads put their files in
// a folder under it named after the target.
fs::path root;

// Creates the target's folder when needed and truncates an existing file, so a second run replaces
// a seed of the same name.
void write(const std::string& target, const std::string& name, const Bytes& bytes) {
    fs::create_directories(root / target);
    std::ofstream out(root / target / name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The literal tables below get here by conversion to std::string, so a seed ends at its last
// character, without a terminating zero.
void write(const std::string& target, const std::string& name, const std::string& text) {
    write(target, name, Bytes(text.begin(), text.end()));
}

// Colour and alpha both vary with position: at 4x4, red runs 0, 60, 120, 180 and alpha 128, 158,
// 188, 218 from left to right. From x = 5 on alpha wraps: 278 becomes 22.
engine::Texture pattern(int w, int h) {
    engine::Texture t(w, h, "seed");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            t.setPixel(x, y, {uint8_t(x * 60), uint8_t(y * 60), uint8_t(255 - x * y), uint8_t(128 + x * 30)});
    return t;
}

// A PNG in one of the layouts libpng reads: colour type, bit depth, interlace, tRNS.
Bytes libpngImage(int colorType, int bitDepth, bool interlaced, bool transparency) {
    // Five pixels take 5 bits at depth 1 and 10 at depth 2, so packed rows end in padding bits.
    // With interlacing, three rows leave the third Adam7 pass empty, as it starts at row 4 counted
    // from 0.
    const int w = 5, h = 3;
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // The null handlers above select libpng's own error handling, which jumps back here when a
    // later call fails, so this must be set before those calls. The result is then an empty
    // vector.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
            auto* o = static_cast<Bytes*>(png_get_io_ptr(p));
            o->insert(o->end(), data, data + n);
        },
        nullptr);
    // The header is set before palette and transparency because libpng checks those against the
    // colour type and bit depth stored here.
    png_set_IHDR(png, info, w, h, bitDepth, colorType, interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (colorType == PNG_COLOR_TYPE_PALETTE) {
        png_color palette[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};
        png_set_PLTE(png, info, palette, 4);
        if (transparency) {
            // Two alpha values for four colours: index 0 is transparent, index 1 about half, and
            // indices 2 and 3, which have no value, count as opaque.
            png_byte alpha[2] = {0, 128};
            png_set_tRNS(png, info, alpha, 2, nullptr);
        }
    } else if (transparency) {
        png_color_16 key{};
        // At 16 bits row 0 starts with the bytes 0 and 37, and PNG stores the high byte first, so
        // the sample is 0 * 256 + 37 = 37.
        key.gray = bitDepth == 16 ? 37 : 0;  // the first pixel's sample, see the rows below
        png_set_tRNS(png, info, nullptr, 0, &key);
    }
    png_text text{};
    text.compression = PNG_TEXT_COMPRESSION_zTXt;
    text.key = const_cast<char*>("Comment");
    text.text = const_cast<char*>("seed");
    png_set_text(png, info, &text, 1);
    // Writes the chunks that go before the image data, so palette, transparency and text must all
    // be set by now.
    png_write_info(png, info);
    int channels = colorType == PNG_COLOR_TYPE_RGB    ? 3
                   : colorType == PNG_COLOR_TYPE_RGBA ? 4
                   : colorType == PNG_COLOR_TYPE_GA   ? 2
                                                      : 1;
    // Bits rounded up to whole bytes: 5 pixels of 16-bit RGB are 240 bits, or 30 bytes; 5 pixels
    // of 2 bits are 10 bits, or 2 bytes.
    size_t rowBytes = (size_t(w) * channels * bitDepth + 7) / 8;
    std::vector<Bytes> rows(h, Bytes(rowBytes));
    // An 8-bit index could point past the four palette colours, so those bytes are masked to 0..3;
    // at depth 2 every pair of bits is already a valid index.
    for (int y = 0; y < h; ++y)
        for (size_t i = 0; i < rowBytes; ++i)
            rows[y][i] =
                uint8_t(i * 37 + y * 11) & (colorType == PNG_COLOR_TYPE_PALETTE && bitDepth == 8 ? 3 : 0xFF);
    std::vector<png_bytep> pointers;
    for (auto& r : rows) pointers.push_back(r.data());
    // Takes full-size rows even for an interlaced image and runs the seven passes itself.
    png_write_image(png, pointers.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return out;
}

Bytes stbJpeg(int w, int h, int channels, int quality) {
    Bytes pixels(size_t(w) * h * channels);
    for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = uint8_t(i * 13);
    Bytes out;
    // The encoder may call back several times for one image, so the callback appends to the vector
    // passed as its context.
    stbi_write_jpg_to_func(
        [](void* c, void* d, int n) {
            auto* o = static_cast<Bytes*>(c);
            o->insert(o->end(), static_cast<uint8_t*>(d), static_cast<uint8_t*>(d) + n);
        },
        &out, w, h, channels, pixels.data(), quality);
    return out;
}

// JPEG works in blocks of 8x8 pixels: the 8x8 image fills its block exactly, while 9x7 and 17x9
// leave partly filled blocks at the right and bottom edges.
std::vector<std::pair<std::string, Bytes>> images() {
    return {
        {"rgba.png", engine::ImageCodec::encodePng(pattern(4, 4))},
        {"grey1.png", libpngImage(PNG_COLOR_TYPE_GRAY, 1, false, false)},
        {"grey16-trns.png", libpngImage(PNG_COLOR_TYPE_GRAY, 16, false, true)},
        {"palette2-trns.png", libpngImage(PNG_COLOR_TYPE_PALETTE, 2, false, true)},
        {"palette8-interlaced.png", libpngImage(PNG_COLOR_TYPE_PALETTE, 8, true, false)},
        {"grey-alpha.png", libpngImage(PNG_COLOR_TYPE_GA, 8, false, false)},
        {"rgb16-interlaced.png", libpngImage(PNG_COLOR_TYPE_RGB, 16, true, false)},
        {"rgb.jpg", stbJpeg(8, 8, 3, 90)},
        {"grey.jpg", stbJpeg(9, 7, 1, 60)},
        {"rgb-17x9.jpg", stbJpeg(17, 9, 3, 30)},
    };
}

// The position gives the file name, and main also packs templates[1] into full.u, so reordering
// changes both. Raw strings leave the backslash escapes for the JSON parser to resolve.
const char* const templates[] = {
    R"({"name": "LoadingGo", "rect": {"anchorMin": [0, 0], "anchorMax": [1, 1]},
  "components": [{"type": "CanvasScaler", "referenceResolution": [1792, 1008]}],
  "children": [{"name": "bg", "layer": 5, "tag": "UI", "active": false,
    "rect": {"pivot": [0.5, 0.5], "sizeDelta": [10, 20], "anchoredPosition": [1, 2], "localScale": [1, 1, 1]},
    "components": [{"type": "Image", "color": [1, 1, 1, 1], "raycastTarget": false}]}]})",
    R"({"template": true, "position": [1, 2, 3], "rotation": [0, 0, 90], "scale": [1, 1, 1],
  "children": [{"name": "a", "children": [{"name": "b"}]}]})",
    R"({"components": [{"type": "Text", "text": "\u4e2d\"\\", "size": 1e3, "list": [null, true, -0.5, {}]}]})",
};

const char* const urls[] = {
    "jar:file:///data/app/game.apk!/assets/ui$view.u",
    "jar:file://localhost/data/base.apk!//assets/gamelua/Game.lua",
    "JAR:FILE:////abs/x.apk!/a!/b",
    "file:///abs/path/file.txt",
    "http://127.0.0.1:8080/x",
};

// The parentheses mark the adjacent literals inside them as one element. That document splits the
// text of a nested luaPath with a comment, a child element, CDATA and a processing instruction;
// the last one uses an entity declared in its own DOCTYPE.
const char* const configs[] = {
    "<config><luaPath>/l/</luaPath><resPath>/r/</resPath><luaFrameworkPath>/f/</luaFrameworkPath></config>",
    ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- desktop -->\n<config>\n  "
     "<other><luaPath><!--c-->/p/<b>x</b>"
     "&amp;<![CDATA[<y>]]><?pi z?></luaPath></other>\n</config>\n"),
    "<!DOCTYPE config [<!ENTITY e \"x\">]><config a='1'><resPath>&e;&#x41;</resPath></config>",
};

Bytes zipBytes(bool deflate) {
    // The process id keeps two runs at the same time from sharing the scratch file, which is
    // removed once it has been read back.
    std::string path = (fs::temp_directory_path() / ("seed-" + std::to_string(getpid()) + ".zip")).string();
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    zip_dir_add(archive, "assets/", 0);
    static const std::string lua = "function Start(driver) print('started') end\n";
    static std::string config;
    for (int i = 0; i < 40; ++i)
        config += "GameConfig.v" + std::to_string(i) + " = " + std::to_string(i) + "\n";
    const std::pair<const char*, const std::string*> entries[] = {{"assets/gamelua/Game.lua", &lua},
                                                                  {"assets/gamelua/GameConfig.lua", &config}};
    for (auto [name, text] : entries) {
        // libzip keeps only the pointer here and reads the data in zip_close, so the texts must
        // outlive this loop. The final 0 tells it not to free them.
        zip_source_t* source = zip_source_buffer(archive, text->data(), text->size(), 0);
        zip_int64_t index = zip_file_add(archive, name, source, 0);
        zip_set_file_compression(archive, zip_uint64_t(index), deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // The archive is written to disk only now, so the file can't be read back any earlier.
    zip_close(archive);
    std::ifstream in(path, std::ios::binary);
    Bytes bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    fs::remove(path);
    return bytes;
}

const char* const pipelines[] = {
    R"({"renderScale": 0.75, "defaultRenderer": 1, "renderers": [{"name": "Plain"}, {"name": "Effects", "features": [
  {"type": "RadiaBlurVolumeFeature", "name": "RadialBlur", "active": true,
   "settings": {"PassName": "blur", "RadialBlurMat": "Hidden/RadiaBlur", "renderPassEvent": 500}},
  {"type": "CameraBlurRenderFeature", "active": false, "settings": {"m_renderPassEvent": 550}}]}]})",
    R"({"renderers": [{"features": [{"type": "RadiaBlurVolumeFeature", "settings": {"RadialBlurMat": null}}]}]})",
};

const char* const volumeProfiles[] = {
    R"({"components": [{"type": "RadiaBlurGlobal", "active": true, "parameters": {"enableEffect": true,
  "RadiaBlurInstensity": 0.8, "RadiaBlurX": {"value": 0.3, "override": false}, "RadiaBlurLoop": 4}},
  {"type": "CameraBlur", "parameters": {"blurAmountX": 2, "blurAmountY": {"value": -1}}}]})",
    R"({"components": [{"type": "DispersionGlobal", "active": false, "parameters": {"Scale": 1e30}},
  {"type": "DistortionGlobal", "parameters": {"enableEffect": {"override": true}, "DistortFactorX": -0.5}}]})",
};

// The first record gives all ten keys that the feature_settings target reads, the second only two,
// with a null material and a three-number tint, and the third is valid JSON but no object.
const char* const featureSettings[] = {
    R"({"event": 500, "count": 3, "strength": 2.5, "weight": -1e-3, "soft": true, "label": "glow",
  "offset": [1, 2], "scale": [1, 1, 1], "tint": [1, 0.5, 0, 1], "material": "Hidden/RadiaBlur"})",
    R"({"material": null, "tint": [0, 0, 0]})",
    "null",
};

// A package encrypted the way the packing tool writes it, for the name the decrypt_stream
// target sets.
Bytes encrypted(Bytes plain, const std::string& name) {
    namespace enc = GameLib::encrypt;
    const size_t length = plain.size();
    // Both bytes are read before the transform below changes the buffer. The input must be long
    // enough to count back kStartEnd plus keyBytes from its end.
    const std::uint8_t p = plain[length - enc::kStartEnd - 2], q = plain[length - enc::kStartEnd - 1];
    // The remainder keeps keyBytes between kKeyLength and 2 * kKeyLength - 1, so the kKeyLength
    // bytes taken at keyAt end no later than kStartEnd bytes before the end. The stretch is
    // bounded the same way by kEnLength.
    const int keyBytes = enc::kKeyLength + q % enc::kKeyLength;
    const int stretch = enc::kEnLength + p % enc::kEnLength;
    const auto keyAt = static_cast<std::int64_t>(length) - enc::kStartEnd - keyBytes;
    const Bytes key =
        enc::makeKey(Bytes(name.begin(), name.end()),
                     std::span(plain).subspan(static_cast<size_t>(keyAt), enc::kKeyLength), keyAt);
    const std::uint8_t head[enc::kHeadLen] = {enc::kMarkerLetter, '0', '0', '5', '0'};
    enc::transformAt(plain.data(), plain.size(), 0, head, key, stretch);
    return plain;
}

// The fuzz targets that cut a stream into pieces read the piece sizes from the first bytes.
Bytes planned(Bytes plan, const Bytes& rest) {
    // The count comes first, so a plan of {0, 3} gives 2, 0, 3 and then the stream. Readers such
    // as Pieces take the count modulo 16, so a plan must stay within 15 bytes.
    Bytes out{static_cast<uint8_t>(plan.size())};
    out.insert(out.end(), plan.begin(), plan.end());
    out.insert(out.end(), rest.begin(), rest.end());
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: fuzz_make_seeds CORPUS_FOLDER\n";
        return 2;
    }
    root = argv[1];
    for (const auto& [name, bytes] : images()) {
        write("image", name, bytes);
        write("image_structure", name, bytes);
    }
    for (size_t i = 0; i < std::size(templates); ++i)
        write("object_template", std::to_string(i) + ".json", templates[i]);
    for (size_t i = 0; i < std::size(urls); ++i) write("package_url", std::to_string(i) + ".txt", urls[i]);
    for (size_t i = 0; i < std::size(configs); ++i)
        write("config_xml", std::to_string(i) + ".xml", configs[i]);

    // Holds a texture in each image format besides text, bytes and a template, so one seed leads
    // to several loaders. The same package is cut into pieces for package_stream further down.
    engine::PackageWriter full;
    full.add("notes", engine::EntryKind::Text, std::string_view("line one\nline two\n"));
    full.add("blob", engine::EntryKind::Bytes, Bytes{0, 1, 2, 255});
    full.add("loadingBg", engine::EntryKind::Texture, engine::ImageCodec::encodePng(pattern(3, 2)));
    full.add("photo", engine::EntryKind::Texture, stbJpeg(8, 8, 3, 50));
    full.add("LoadingGo", engine::EntryKind::Template, std::string_view(templates[1]));
    write("asset_package", "full.u", full.toBytes());
    write("asset_package", "empty.u", engine::PackageWriter().toBytes());

    write("application_package", "stored.apk", zipBytes(false));
    write("application_package", "deflated.apk", zipBytes(true));

    for (size_t i = 0; i < std::size(pipelines); ++i)
        write("render_pipeline", std::to_string(i) + ".json", pipelines[i]);
    for (size_t i = 0; i < std::size(volumeProfiles); ++i)
        write("volume_profile", std::to_string(i) + ".json", volumeProfiles[i]);
    for (size_t i = 0; i < std::size(featureSettings); ++i)
        write("feature_settings", std::to_string(i) + ".json", featureSettings[i]);

    write("package_stream", "full-whole.u", planned({}, full.toBytes()));
    write("package_stream", "full-trickled.u", planned({0, 3, 15, 7}, full.toBytes()));
    write("package_stream", "empty-trickled.u", planned({1}, engine::PackageWriter().toBytes()));

    engine::PackageWriter padded;
    padded.add("hello", engine::EntryKind::Text, std::string_view("hi!"));
    Bytes pad(240);
    // The factor 7 is odd, so the 240 values are all different even after wrapping (i = 37 gives
    // 260, stored as 4), and a read from the wrong offset in the pad shows.
    for (size_t i = 0; i < pad.size(); ++i) pad[i] = static_cast<uint8_t>(i * 7 + 1);
    padded.add("pad", engine::EntryKind::Bytes, pad);
    // The name must equal the key the decrypt_stream target sets. Of the steering bytes, 0x85
    // seeks and then reads 1 + 5 = 6 bytes, while 3 reads 4 bytes from where the stream stands.
    write("decrypt_stream", "encrypted.u", planned({0x85, 3, 0x90, 60}, encrypted(padded.toBytes(), "fuzz")));
    write("decrypt_stream", "plain.u", planned({5, 0x81}, padded.toBytes()));

    write("zip_unpack", "stored.zip", zipBytes(false));
    write("zip_unpack", "deflated.zip", zipBytes(true));

    // Frames: two bodies, an empty frame between them, then the first byte of a third.
    const Bytes frames{3, 0, 'a', 'b', 'c', 0, 0, 1, 0, 'z', 5};
    write("socket_frame", "frames.bin", planned({0, 1, 4}, frames));
    // After the body "ok" comes a length of 0x00 0x80, low byte first: 0x8000, or -32768 as a
    // signed 16-bit number.
    write("socket_frame", "negative.bin", planned({}, Bytes{2, 0, 'o', 'k', 0x00, 0x80}));
    // Byte 0 of a body is the expected payload length plus one, then the chunk plan.
    Bytes body{9};
    // The first byte, 9, declares 8 payload bytes, followed by 6 trailer bytes, the most that fit.
    // The plan {2, 5} cuts these 14 bytes into chunks of 3, 6, 3 and 2, so the second chunk
    // crosses from payload into trailer.
    for (uint8_t c : planned({2, 5}, Bytes{'p', 'a', 'y', 'l', 'o', 'a', 'd', '!', 0, 0, 0, 8, 1, 2}))
        body.push_back(c);
    write("length_trailer", "payload-trailer.bin", body);
    // A first byte of 0 means length -1, none declared, and the second 0 means no chunk plan, so
    // both body bytes go to the trailer.
    write("length_trailer", "undeclared.bin", Bytes{0, 0, 'x', 'y'});
    return 0;
}
