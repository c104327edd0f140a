#pragma once

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "engine/gfx/Texture.h"

namespace engine {

struct Glyph;

// Where a glyph's coverage sits in an atlas page, in page pixels (row 0 on top).
struct AtlasSlot {
    int page = 0;
    int x = 0, y = 0;
};

// The glyphs of one font packed into textures that the GPU draws text from: white texels whose
// alpha is the glyph's coverage, so text draws with the same shader as images. Glyphs are packed
// on shelves when first drawn and stay for the life of the atlas; a full page starts another.
// Point-filtered: text is drawn at whole pixels, one texel a pixel. Main thread.
class GlyphAtlas {
public:
    static constexpr int pageSize = 512;

    // The glyph's slot, packing it on first use; nullptr for a glyph without pixels (a space).
    // `glyph` must outlive the atlas (fonts keep their glyphs while they live).
    const AtlasSlot* place(const Glyph& glyph);
    const TexturePtr& page(int index) const { return pages_[static_cast<size_t>(index)]; }
    size_t pageCount() const { return pages_.size(); }

private:
    int newPage(int width, int height);

    std::unordered_map<const Glyph*, AtlasSlot> slots_;
    std::vector<TexturePtr> pages_;
    int shelfPage_ = -1;  // the page that takes the next shelf glyph
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

}  // namespace engine
