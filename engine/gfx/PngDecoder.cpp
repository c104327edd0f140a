#include <png.h>

#include <cstring>

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ImageDecoders.h"

namespace engine {

namespace {

// libpng reports errors by longjmp to the setjmp of the calling frame. The two functions that
// call into libpng below hold no object with a destructor, so the jump skips nothing; C++ objects
// live only in decodePng, which is never jumped over.
struct PngJob {
    png_structp png = nullptr;
    png_infop info = nullptr;
    const uint8_t* data = nullptr;
    size_t size = 0;
    size_t pos = 0;
    int passes = 1;
    char message[200] = {};
};

// Text chunks, colour profiles and the like are not used: they are skipped unread.
constexpr png_byte skippedChunks[] = "iCCP\0iTXt\0tEXt\0zTXt\0sPLT\0eXIf\0";
constexpr int skippedChunkCount = 6;
// Largest single ancillary allocation libpng may make while reading a chunk.
constexpr png_alloc_size_t maxChunkBytes = 8u << 20;

void onError(png_structp png, png_const_charp text) {
    auto* job = static_cast<PngJob*>(png_get_error_ptr(png));
    std::strncpy(job->message, text ? text : "unknown decoder error", sizeof job->message - 1);
    png_longjmp(png, 1);
}

void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, png_size_t length) {
    auto* job = static_cast<PngJob*>(png_get_io_ptr(png));
    if (job->size - job->pos < length) png_error(png, "truncated PNG data");
    std::memcpy(out, job->data + job->pos, length);
    job->pos += length;
}

// Reads up to the first image data and sets the transforms to 8-bit RGBA.
bool readHeader(PngJob& job) {
    job.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &job, onError, onWarning);
    if (job.png) job.info = png_create_info_struct(job.png);
    if (!job.png || !job.info) {
        std::strncpy(job.message, "out of memory", sizeof job.message - 1);
        return false;
    }
    if (setjmp(png_jmpbuf(job.png))) return false;
    png_set_read_fn(job.png, &job, readBytes);
    png_set_chunk_malloc_max(job.png, maxChunkBytes);
    png_set_chunk_cache_max(job.png, 128);
    png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
    png_set_keep_unknown_chunks(job.png, PNG_HANDLE_CHUNK_NEVER, skippedChunks, skippedChunkCount);
    png_read_info(job.png, job.info);

    png_set_strip_16(job.png);
    png_set_packing(job.png);
    png_set_expand(job.png);  // palette to RGB, low-bit grey to 8 bits, tRNS to alpha
    png_set_gray_to_rgb(job.png);
    png_set_add_alpha(job.png, 0xFF, PNG_FILLER_AFTER);  // only where there is no alpha yet
    job.passes = png_set_interlace_handling(job.png);
    png_read_update_info(job.png, job.info);
    if (png_get_channels(job.png, job.info) != 4 || png_get_bit_depth(job.png, job.info) != 8 ||
        png_get_rowbytes(job.png, job.info) != size_t{png_get_image_width(job.png, job.info)} * 4) {
        png_error(job.png, "unsupported pixel layout");
    }
    return true;
}

bool readPixels(PngJob& job, uint8_t* pixels, size_t stride, uint32_t height) {
    if (setjmp(png_jmpbuf(job.png))) return false;
    // Interlaced images are read pass by pass into the same rows.
    for (int pass = 0; pass < job.passes; ++pass) {
        for (uint32_t y = 0; y < height; ++y) png_read_row(job.png, pixels + y * stride, nullptr);
    }
    png_read_end(job.png, nullptr);
    return true;
}

}  // namespace

TexturePtr decodePng(std::span<const uint8_t> bytes, const std::string& name) {
    PngJob job;
    job.data = bytes.data();
    job.size = bytes.size();
    struct Release {
        PngJob& job;
        ~Release() {
            if (job.png) png_destroy_read_struct(&job.png, job.info ? &job.info : nullptr, nullptr);
        }
    } release{job};

    if (!readHeader(job)) throw ImageError(name, std::string("cannot read image header: ") + job.message);
    uint32_t width = png_get_image_width(job.png, job.info);
    uint32_t height = png_get_image_height(job.png, job.info);
    ImageCodec::checkDecodedSize(width, height, name);

    auto texture = std::make_shared<Texture>(static_cast<int>(width), static_cast<int>(height), name);
    if (!readPixels(job, reinterpret_cast<uint8_t*>(texture->data()), size_t{width} * 4, height)) {
        throw ImageError(name, std::string("cannot decode image: ") + job.message);
    }
    return texture;
}

}  // namespace engine
