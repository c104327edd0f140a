/*
 * Encodes a texture as an 8-bit RGBA PNG in memory. encodePngRows owns the libpng structs and the
 * output vector, writeRows makes the calls that produce the data, and appendBytes collects it. A
 * libpng error stores its text in PngOutput and jumps back to writeRows, which returns false, and
 * encodePngRows then throws ImageError with that text.
 */
#include <png.h>

#include <cstring>
#include <new>

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ImageDecoders.h"

namespace engine {

namespace {

// As in the decoder: libpng's errors longjmp back to writeRows, whose frame and callees hold no
// object with a destructor.
struct PngOutput {
    png_structp png = nullptr;
    png_infop info = nullptr;
    std::vector<uint8_t>* bytes = nullptr;
    char message[200] = {};
};

void onError(png_structp png, png_const_charp text) {
    auto* out = static_cast<PngOutput*>(png_get_error_ptr(png));
    // Copies at most 199 characters into a zeroed array, so the text stays terminated even when
    // cut.
    std::strncpy(out->message, text ? text : "unknown encoder error", sizeof out->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

// No exception may cross libpng's C frames.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
    auto* out = static_cast<PngOutput*>(png_get_io_ptr(png));
    bool grown = false;
    try {
        out->bytes->insert(out->bytes->end(), data, data + length);
        grown = true;
    } catch (const std::bad_alloc&) {
    }
    // Raised after the handler has ended, because png_error does not return and a jump out of the
    // catch block would skip the exception's cleanup.
    if (!grown) png_error(png, "out of memory");
}

// The output is a vector, so there is nothing to flush.
void flushNothing(png_structp) {}

bool writeRows(PngOutput& out, const Texture& texture) {
    // Must come before the other libpng calls here: an error in one of them returns to this point
    // a second time, with a nonzero value.
    if (setjmp(png_jmpbuf(out.png))) return false;
    png_set_write_fn(out.png, &out, appendBytes, flushNothing);
    png_set_IHDR(out.png, out.info, static_cast<png_uint_32>(texture.width()),
                 static_cast<png_uint_32>(texture.height()), 8, PNG_COLOR_TYPE_RGBA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(out.png, out.info);
    for (int y = 0; y < texture.height(); ++y) {
        png_write_row(out.png, reinterpret_cast<png_const_bytep>(texture.row(y)));
    }
    png_write_end(out.png, nullptr);
    return true;
}

}  // namespace

std::vector<uint8_t> encodePngRows(const Texture& texture) {
    static_assert(sizeof(Color32) == 4, "rows are handed to the encoder as packed RGBA");
    std::vector<uint8_t> bytes;
    PngOutput out;
    out.bytes = &bytes;
    // Declared before the structs are created, so it frees them on every way out, including when
    // only the first of the two was made.
    struct Release {
        PngOutput& out;
        ~Release() {
            if (out.png) png_destroy_write_struct(&out.png, out.info ? &out.info : nullptr);
        }
    } release{out};
    out.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &out, onError, onWarning);
    if (out.png) out.info = png_create_info_struct(out.png);
    if (!out.png || !out.info) throw ImageError(texture.name(), "PNG encoding failed: out of memory");
    if (!writeRows(out, texture))
        throw ImageError(texture.name(), std::string("PNG encoding failed: ") + out.message);
    return bytes;
}

}  // namespace engine
