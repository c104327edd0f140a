/*
 * Packs glyph bitmaps into texture pages, white with the coverage as alpha, and drops the pages
 * unused longest to keep to a memory budget. place finds a glyph's slot or writes it on the
 * current shelf, a row filled from left to right, and marks its page as used in this frame.
 * beginFrame moves the frame number on, which makes older pages open to eviction. AtlasPageSet
 * notes page serials, so that a holder of slots can tell later whether they still hold. Slots are
 * keyed by glyph address, so glyphs must not move.
 */
#include "engine/gfx/GlyphAtlas.h"

#include <algorithm>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/gfx/Font.h"

namespace engine {

namespace {
constexpr int padding = 1;  // a clear texel between glyphs, so no filter ever reads a neighbour
}

GlyphAtlas::GlyphAtlas(Engine& engine) : budget_(engine.options().glyphAtlasMemory) {}

size_t GlyphAtlas::pageBytes(int width, int height) const {
    return static_cast<size_t>(width) * static_cast<size_t>(height) * sizeof(Color32);
}

// The emptied entry stays in pages_, since slots name pages by index and removing it would shift
// the others. The size is read before the texture goes.
void GlyphAtlas::evict(size_t index) {
    Page& page = pages_[index];
    for (const Glyph* glyph : page.glyphs) slots_.erase(glyph);
    used_ -= pageBytes(page.texture->width(), page.texture->height());
    page = Page{};
    if (shelfPage_ == static_cast<int>(index)) shelfPage_ = -1;
    ++evicted_;
}

// Can return with the budget exceeded: pages used in this frame are kept whatever they cost.
void GlyphAtlas::makeRoom(size_t bytes) {
    while (used_ + bytes > budget_) {
        size_t oldest = pages_.size();
        for (size_t i = 0; i < pages_.size(); ++i) {
            const Page& p = pages_[i];
            if (!p.texture || p.lastUsed >= frame_) continue;
            if (oldest == pages_.size() || p.lastUsed < pages_[oldest].lastUsed) oldest = i;
        }
        if (oldest == pages_.size()) return;  // everything left is drawn this frame
        evict(oldest);
    }
}

void GlyphAtlas::beginFrame() {
    // Runs before the frame number goes up, so pages of the frame just ended stay: at frame 7, a
    // page last used at 5 goes before one at 6, and one at 7 remains.
    makeRoom(0);
    ++frame_;
}

int GlyphAtlas::newPage(int width, int height) {
    makeRoom(pageBytes(width, height));
    auto texture = std::make_shared<Texture>(width, height, "Glyph atlas");
    texture->setFilterMode(FilterMode::Point);
    // An evicted page's index is taken again, so that indices stay as few as the pages held.
    auto free = std::find_if(pages_.begin(), pages_.end(), [](const Page& p) { return !p.texture; });
    if (free == pages_.end()) free = pages_.insert(pages_.end(), Page{});
    free->texture = std::move(texture);
    free->serial = nextSerial_++;
    free->lastUsed = frame_;
    used_ += pageBytes(width, height);
    return static_cast<int>(free - pages_.begin());
}

const AtlasSlot* GlyphAtlas::place(const Glyph& glyph) {
    if (glyph.width <= 0 || glyph.height <= 0) return nullptr;
    if (auto found = slots_.find(&glyph); found != slots_.end()) {
        pages_[static_cast<size_t>(found->second.page)].lastUsed = frame_;
        return &found->second;
    }

    // The padding lies to the right and below: a 9 by 12 glyph takes 10 by 13, the next starts 10
    // further on, and a shelf is as high as its tallest entry.
    int w = glyph.width + padding, h = glyph.height + padding;
    AtlasSlot slot;
    if (w > pageSize || h > pageSize) {
        // A glyph bigger than a page (huge font sizes) gets a page of its own.
        slot.page = newPage(glyph.width, glyph.height);
    } else {
        if (shelfPage_ >= 0 && shelfX_ + w > pageSize) {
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

    // Taken only now, because newPage can grow pages_ and move its elements.
    Page& page = pages_[static_cast<size_t>(slot.page)];
    page.lastUsed = frame_;
    page.glyphs.push_back(&glyph);
    Texture& texture = *page.texture;
    for (int y = 0; y < glyph.height; ++y) {
        Color32* row = texture.row(slot.y + y) + slot.x;
        const uint8_t* coverage = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
        for (int x = 0; x < glyph.width; ++x) row[x] = {255, 255, 255, coverage[x]};
    }
    return &slots_.emplace(&glyph, slot).first->second;
}

void GlyphAtlas::touch(int index) {
    if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return;
    Page& page = pages_[static_cast<size_t>(index)];
    if (page.texture) page.lastUsed = frame_;
}

const TexturePtr& GlyphAtlas::page(int index) const {
    static const TexturePtr none;
    if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return none;
    return pages_[static_cast<size_t>(index)].texture;
}

uint64_t GlyphAtlas::pageSerial(int index) const {
    if (index < 0 || static_cast<size_t>(index) >= pages_.size()) return 0;
    return pages_[static_cast<size_t>(index)].serial;
}

size_t GlyphAtlas::residentPageCount() const {
    return static_cast<size_t>(
        std::count_if(pages_.begin(), pages_.end(), [](const Page& p) { return p.texture; }));
}

void AtlasPageSet::add(const GlyphAtlas& atlas, int index) {
    if (atlas.pageSerial(index) == 0) return;  // nothing is drawn from it
    for (const auto& [page, serial] : pages_) {
        if (page == index) return;
    }
    pages_.emplace_back(index, atlas.pageSerial(index));
}

// An index alone is not enough, as it is reused: a page noted with serial 5 and refilled under
// serial 9 fails here.
bool AtlasPageSet::current(const GlyphAtlas& atlas) const {
    return std::all_of(pages_.begin(), pages_.end(), [&](const std::pair<int, uint64_t>& p) {
        return atlas.pageSerial(p.first) == p.second;
    });
}

// Does not compare serials, so it keeps the right pages only while current holds.
void AtlasPageSet::touch(GlyphAtlas& atlas) const {
    for (const auto& [page, serial] : pages_) atlas.touch(page);
}

}  // namespace engine
