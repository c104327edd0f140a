#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <jerror.h>
#include <jpeglib.h>

#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/ImageDecoders.h"

namespace engine {

namespace {

// libjpeg reports errors through error_exit, which must not return: it longjmps to the setjmp
// of the calling frame. The two functions that call into libjpeg below hold no object with a
// destructor, so the jump skips nothing; C++ objects live only in decodeJpeg, never jumped over.
struct JpegJob {
    jpeg_decompress_struct info;
    jpeg_error_mgr errors;
    jpeg_progress_mgr progress;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX + 64];
};

JpegJob& jobOf(j_common_ptr info) {
    return *static_cast<JpegJob*>(info->client_data);
}

[[noreturn]] void onError(j_common_ptr info) {
    JpegJob& job = jobOf(info);
    (*info->err->format_message)(info, job.message);
    std::longjmp(job.jump, 1);
}

// Warnings (level -1) are corrupt data the decoder would paper over with grey: refused, as a
// damaged file is. The few that say nothing about the picture pass.
void onMessage(j_common_ptr info, int level) {
    if (level >= 0) return;
    int code = info->err->msg_code;
    if (code == JWRN_JFIF_MAJOR || code == JWRN_ADOBE_XFORM) return;
    onError(info);
}

void onOutput(j_common_ptr) {}

void onProgress(j_common_ptr info) {
    if (!info->is_decompressor) return;
    auto* decompress = reinterpret_cast<j_decompress_ptr>(info);
    if (decompress->input_scan_number > ImageCodec::maxJpegScans) {
        JpegJob& job = jobOf(info);
        std::snprintf(job.message, sizeof job.message, "more than %d progressive scans",
                      ImageCodec::maxJpegScans);
        std::longjmp(job.jump, 1);
    }
}

bool isCmyk(J_COLOR_SPACE space) {
    return space == JCS_CMYK || space == JCS_YCCK;
}

bool readHeader(JpegJob& job, const uint8_t* data, size_t size) {
    job.info.err = jpeg_std_error(&job.errors);
    job.errors.error_exit = onError;
    job.errors.emit_message = onMessage;
    job.errors.output_message = onOutput;
    job.info.client_data = &job;  // kept by jpeg_create_decompress
    if (setjmp(job.jump)) return false;
    jpeg_create_decompress(&job.info);
    // Bounds libjpeg's own buffers (whole-image coefficients of progressive files) as well.
    job.info.mem->max_memory_to_use = static_cast<long>(ImageCodec::maxDecodedBytes);
    job.progress.progress_monitor = onProgress;
    job.info.progress = &job.progress;
    jpeg_mem_src(&job.info, data, static_cast<unsigned long>(size));
    jpeg_read_header(&job.info, TRUE);
    // CMYK is decoded as such and converted afterwards; everything else straight to RGBA.
    job.info.out_color_space = isCmyk(job.info.jpeg_color_space) ? JCS_CMYK : JCS_EXT_RGBA;
    jpeg_calc_output_dimensions(&job.info);
    return true;
}

bool readPixels(JpegJob& job, uint8_t* pixels, size_t stride) {
    if (setjmp(job.jump)) return false;
    jpeg_start_decompress(&job.info);
    if (job.info.output_components != 4) {
        std::snprintf(job.message, sizeof job.message, "unsupported pixel layout");
        return false;
    }
    while (job.info.output_scanline < job.info.output_height) {
        JSAMPROW row = pixels + job.info.output_scanline * stride;
        jpeg_read_scanlines(&job.info, &row, 1);
    }
    jpeg_finish_decompress(&job.info);
    return true;
}

// Adobe writes CMYK inverted (255 = no ink); others store ink amounts.
void cmykToRgba(uint8_t* pixels, size_t count, bool inverted) {
    for (size_t i = 0; i < count; ++i, pixels += 4) {
        unsigned c = pixels[0], m = pixels[1], y = pixels[2], k = pixels[3];
        if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
        pixels[0] = static_cast<uint8_t>(c * k / 255);
        pixels[1] = static_cast<uint8_t>(m * k / 255);
        pixels[2] = static_cast<uint8_t>(y * k / 255);
        pixels[3] = 255;
    }
}

}  // namespace

TexturePtr decodeJpeg(std::span<const uint8_t> bytes, const std::string& name) {
    JpegJob job;
    std::memset(&job, 0, sizeof job);
    // Safe on a state that was never created or failed half-way (its memory manager is null).
    struct Release {
        JpegJob& job;
        ~Release() { jpeg_destroy_decompress(&job.info); }
    } release{job};

    if (!readHeader(job, bytes.data(), bytes.size())) {
        throw ImageError(name, std::string("cannot read image header: ") + job.message);
    }
    uint32_t width = job.info.output_width, height = job.info.output_height;
    ImageCodec::checkDecodedSize(width, height, name);

    auto texture = std::make_shared<Texture>(static_cast<int>(width), static_cast<int>(height), name);
    auto* pixels = reinterpret_cast<uint8_t*>(texture->data());
    if (!readPixels(job, pixels, size_t{width} * 4)) {
        throw ImageError(name, std::string("cannot decode image: ") + job.message);
    }
    if (job.info.out_color_space == JCS_CMYK) {
        cmykToRgba(pixels, size_t{width} * height, job.info.saw_Adobe_marker);
    }
    return texture;
}

}  // namespace engine
