/*
 * Stores an image's pixels and moves them between main memory and the GPU as they are needed.
 * Access to part of an image goes through cpuPixels or writablePixels, which read dropped pixels
 * back first, while replacing the whole image goes through takeNewPixels, which skips that read.
 * Edits raise version_, but dropping pixels or reading them back does not, as the image stays the
 * same.
 */
#include "engine/gfx/Texture.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "engine/gfx/GraphicsDevice.h"

namespace engine {

namespace {

void checkSize(int width, int height) {
    if (width < 1 || height < 1 || width > Texture::maxSize || height > Texture::maxSize) {
        throw std::invalid_argument("texture size " + std::to_string(width) + "x" + std::to_string(height) +
                                    " is outside 1.." + std::to_string(Texture::maxSize));
    }
}

}  // namespace

Texture::Texture(int width, int height, std::string name) : TextureBase(Kind::Image, width, height) {
    // Must precede the allocation below: a negative size cast to size_t would ask for a huge
    // block.
    checkSize(width, height);
    setName(std::move(name));
    pixels_.assign(static_cast<size_t>(width) * height, Color32{});
}

Texture::Texture(int width, int height, std::vector<Color32> pixels, std::string name)
    : Texture(width, height, std::move(name)) {
    setPixels(std::move(pixels));
}

Texture::~Texture() {
    if (onGpuOnly_) GraphicsDevice::current()->trackGpuOnly(this, false);
}

// Copying a GPU-only texture reads the source's pixels back, so afterwards both textures hold them
// in main memory.
Texture::Texture(const Texture& other)
    : TextureBase(other), pixels_(other.cpuPixels()), mipmaps_(other.mipmaps_), version_(other.version_) {}

// A texture whose pixels only the GPU holds takes the GPU copy along; any other makes a new one, as
// a copy does.
Texture::Texture(Texture&& other) noexcept
    : TextureBase(other),
      pixels_(std::move(other.pixels_)),
      mipmaps_(other.mipmaps_),
      keepsPixels_(other.keepsPixels_),
      onGpuOnly_(other.onGpuOnly_),
      version_(other.version_) {
    // Clearing the source's flag keeps its destructor from reporting to the device, which now
    // tracks this object instead. The source keeps its size but has no pixels left.
    if (onGpuOnly_) {
        gpu_.take(other.gpu_);
        other.onGpuOnly_ = false;
        GraphicsDevice::current()->moveGpuOnly(&other, this);
    }
}

// A texture whose pixels only the GPU holds exists only while a device does: the device reads
// them all back before it goes.
void Texture::readBackPixels() const {
    GraphicsDevice::current()->readTexture(*this, pixels_);
    onGpuOnly_ = false;
    keepsPixels_ = true;
}

void Texture::dropPixels() {
    // Swapping with an empty vector releases the storage; clear() would keep the capacity, which
    // cpuBytes() counts.
    std::vector<Color32>().swap(pixels_);
    onGpuOnly_ = true;
}

// Leaves pixels_ empty if they had been dropped, so the caller must fill it before anything reads
// it.
void Texture::takeNewPixels() {
    if (!onGpuOnly_) return;
    GraphicsDevice::current()->trackGpuOnly(this, false);
    onGpuOnly_ = false;
    keepsPixels_ = true;
}

void Texture::checkPixel(int x, int y) const {
    if (!contains(x, y)) {
        throw std::out_of_range("pixel (" + std::to_string(x) + ", " + std::to_string(y) +
                                ") is outside the " + std::to_string(width_) + "x" + std::to_string(height_) +
                                " texture '" + name() + "'");
    }
}

Color32 Texture::getPixel(int x, int y) const {
    // Checked before cpuPixels(), so a bad coordinate throws without causing a read-back.
    checkPixel(x, y);
    return cpuPixels()[static_cast<size_t>(y) * width_ + x];
}

void Texture::setPixel(int x, int y, Color32 c) {
    checkPixel(x, y);
    writablePixels()[static_cast<size_t>(y) * width_ + x] = c;
    ++version_;
}

void Texture::setPixels(std::vector<Color32> pixels) {
    if (pixels.size() != static_cast<size_t>(width_) * height_) {
        throw std::invalid_argument("setPixels: " + std::to_string(pixels.size()) + " pixels given for a " +
                                    std::to_string(width_) + "x" + std::to_string(height_) + " texture");
    }
    // Comes after the size check, so a rejected call leaves the old pixels and their GPU-only
    // state untouched.
    takeNewPixels();
    pixels_ = std::move(pixels);
    ++version_;
}

void Texture::fill(Color32 c) {
    takeNewPixels();
    pixels_.assign(static_cast<size_t>(width_) * height_, c);
    ++version_;
}

// Far outside the image: Repeat folds the coordinate back into [0, size], Clamp pins it to an edge,
// and a non-finite coordinate reads as 0.
float Texture::foldFarCoord(float x, int size) const {
    if (!std::isfinite(x)) return 0.0f;
    float s = static_cast<float>(size);
    // With size 64, x = 10000010 less 64 * 156250 gives 10. The clamp catches rounding that lands
    // just outside the range; a result equal to size wraps to texel 0 in wrapIndex.
    if (wrap_ == WrapMode::Repeat) return std::clamp(x - s * std::floor(x / s), 0.0f, s);
    // One step outside the image is enough: wrapIndex then pins both bilinear neighbours to the
    // edge texel.
    return x < 0 ? -1.0f : s;
}

void Texture::copyRegion(const Texture& src, int srcX, int srcY, int width, int height, int dstX, int dstY) {
    if (&src == this) {
        // Without the snapshot, copying a block one row down would read rows it had just written
        // and repeat the first row throughout.
        Texture snapshot(src.width(), src.height(), src.pixels());  // overlapping blocks of one image
        copyRegion(snapshot, srcX, srcY, width, height, dstX, dstY);
        return;
    }
    // Trim the block to the part that lies inside both images.
    if (srcX < 0) {
        // With srcX = -3, width = 10 and dstX = 5, the block becomes srcX = 0, width = 7 and dstX
        // = 8.
        width += srcX;
        dstX -= srcX;
        srcX = 0;
    }
    if (srcY < 0) {
        height += srcY;
        dstY -= srcY;
        srcY = 0;
    }
    // Raises srcX as it trims, so the source start fixed above stays non-negative.
    if (dstX < 0) {
        width += dstX;
        srcX -= dstX;
        dstX = 0;
    }
    if (dstY < 0) {
        height += dstY;
        srcY -= dstY;
        dstY = 0;
    }
    width = std::min({width, src.width_ - srcX, width_ - dstX});
    height = std::min({height, src.height_ - srcY, height_ - dstY});
    // Returning before row() is called leaves version_ alone when nothing overlaps.
    if (width <= 0 || height <= 0) return;
    for (int y = 0; y < height; ++y) {
        const Color32* from = src.row(srcY + y) + srcX;
        // The non-const row() reads dropped pixels back, as those outside the block must survive,
        // and raises version_ once per copied row.
        std::copy(from, from + width, row(dstY + y) + dstX);
    }
}

void Texture::copyPixelsFrom(const Texture& src) {
    if (src.width_ != width_ || src.height_ != height_) {
        throw std::invalid_argument("copyPixelsFrom: a " + std::to_string(src.width_) + "x" +
                                    std::to_string(src.height_) + " texture does not fit a " +
                                    std::to_string(width_) + "x" + std::to_string(height_) + " one");
    }
    takeNewPixels();
    pixels_ = src.cpuPixels();
    ++version_;
}

Texture& Texture::operator=(const Texture& other) {
    if (this == &other) return *this;
    // Takes the other texture's size, so pixels_ has to be replaced as a whole below to match it.
    TextureBase::operator=(other);
    // Versions 3 and 7 give 8, which differs from both.
    uint64_t version = std::max(version_, other.version_) + 1;  // never back to one a copy has seen
    const std::vector<Color32>& pixels = other.cpuPixels();
    takeNewPixels();
    pixels_ = pixels;
    mipmaps_ = other.mipmaps_;
    version_ = version;
    return *this;
}

}  // namespace engine
