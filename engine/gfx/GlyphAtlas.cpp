/*
 * Packs glyph coverage into texture pages on demand and remembers each slot by the glyph's
 * address, so a second request copies nothing. Glyphs fill a shelf from left to right, then a new
 * shelf opens below the tallest glyph of the last one, then a new page.
 */
#include "engine/gfx/GlyphAtlas.h"

#include <algorithm>
#include <memory>

#include "engine/gfx/Font.h"

namespace engine {

namespace {
constexpr int padding = 1;  // a clear texel between glyphs, so no filter ever reads a neighbour
}

int GlyphAtlas::newPage(int width, int height) {
    auto page = std::make_shared<Texture>(width, height, "Glyph atlas");
    page->setFilterMode(FilterMode::Point);
    pages_.push_back(std::move(page));
    return static_cast<int>(pages_.size()) - 1;
}

const AtlasSlot* GlyphAtlas::place(const Glyph& glyph) {
    if (glyph.width <= 0 || glyph.height <= 0) return nullptr;
    if (auto found = slots_.find(&glyph); found != slots_.end()) return &found->second;

    int w = glyph.width + padding, h = glyph.height + padding;
    AtlasSlot slot;
    if (w > pageSize || h > pageSize) {
        // A glyph bigger than a page (huge font sizes) gets a page of its own.
        slot.page = newPage(glyph.width, glyph.height);
    } else {
        // With shelfX_ at 500, a glyph 20 wide needs 21 texels; 521 passes 512, so a shelf opens
        // below. The first glyph also lands here, with nothing yet to add.
        if (shelfPage_ < 0 || shelfX_ + w > pageSize) {
            shelfY_ += shelfHeight_;
            shelfX_ = 0;
            shelfHeight_ = 0;
        }
        if (shelfPage_ < 0 || shelfY_ + h > pageSize) {
            shelfPage_ = newPage(pageSize, pageSize);
            shelfX_ = shelfY_ = shelfHeight_ = 0;
        }
        slot = {shelfPage_, shelfX_, shelfY_};
        shelfX_ += w;
        shelfHeight_ = std::max(shelfHeight_, h);
    }

    Texture& page = *pages_[static_cast<size_t>(slot.page)];
    for (int y = 0; y < glyph.height; ++y) {
        Color32* row = page.row(slot.y + y) + slot.x;
        const uint8_t* coverage = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
        for (int x = 0; x < glyph.width; ++x) row[x] = {255, 255, 255, coverage[x]};
    }
    // The pointer stays valid as the map grows: unordered_map never moves its elements.
    return &slots_.emplace(&glyph, slot).first->second;
}

}  // namespace engine
