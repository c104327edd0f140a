#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/gfx/Texture.h"

namespace engine {

class Engine;
struct Glyph;

// Where a glyph's coverage sits in an atlas page, in page pixels (row 0 on top).
struct AtlasSlot {
    int page = 0;
    int x = 0, y = 0;
};

// The glyphs of one font packed into textures that the GPU draws text from: white texels whose
// alpha is the glyph's coverage, so text draws with the same shader as images. Glyphs are packed
// on shelves when first drawn; a full page starts another. Point-filtered: text is drawn at whole
// pixels, one texel a pixel. Main thread.
//
// The pages' pixels are held within a memory budget. When a new page would pass it, the pages
// least recently used are evicted whole, their glyphs placed again when next drawn. A page used
// since the last beginFrame() is never evicted, so what a frame draws stays valid while it draws:
// a frame that needs more than the budget passes it, and the next beginFrame() comes back under
// it as far as the pages that frame drew from allow. An evicted page's index may be given to a new
// page: pageSerial() tells them apart, so that quads built earlier can notice and be rebuilt.
// An atlas whose owner never calls beginFrame() keeps every page.
class GlyphAtlas {
public:
    static constexpr int pageSize = 512;
    static constexpr size_t defaultMemoryBudget = size_t{64} << 20;

    GlyphAtlas() = default;
    explicit GlyphAtlas(size_t memoryBudget) : budget_(memoryBudget) {}
    // The engine's shared atlas, with the budget its options give.
    explicit GlyphAtlas(Engine& engine);

    // Ends the last frame, evicting the pages it did not use while the atlas is over its budget
    // (a frame that needed more than the budget leaves more than it behind); pages used from here
    // on count as used in this frame.
    void beginFrame();

    // The glyph's slot, packing it when it has none; nullptr for a glyph without pixels (a space).
    // Marks the slot's page as used in this frame. The slot is valid until the next call.
    // `glyph` must stay while the atlas may still be asked for it (fonts keep their glyphs).
    const AtlasSlot* place(const Glyph& glyph);
    // Marks a page as used in this frame; nothing for an index without a page.
    void touch(int index);

    // Null for an index whose page was evicted.
    const TexturePtr& page(int index) const;
    // The number of page indices, evicted ones included.
    size_t pageCount() const { return pages_.size(); }
    // Unique among the pages this atlas has made; 0 for an index without a page.
    uint64_t pageSerial(int index) const;

    size_t memoryBudget() const { return budget_; }
    void setMemoryBudget(size_t bytes) { budget_ = bytes; }
    // Bytes of page pixels held now (the GPU keeps a copy of the same size).
    size_t memoryUsed() const { return used_; }
    size_t residentPageCount() const;
    uint64_t evictedPageCount() const { return evicted_; }

private:
    struct Page {
        TexturePtr texture;
        uint64_t serial = 0;
        uint64_t lastUsed = 0;  // frame
        std::vector<const Glyph*> glyphs;
    };

    int newPage(int width, int height);
    size_t pageBytes(int width, int height) const;
    // Evicts least recently used pages not used this frame until `bytes` more fit the budget.
    void makeRoom(size_t bytes);
    void evict(size_t index);

    std::unordered_map<const Glyph*, AtlasSlot> slots_;
    std::vector<Page> pages_;
    size_t budget_ = defaultMemoryBudget;
    size_t used_ = 0;
    uint64_t frame_ = 0;
    uint64_t nextSerial_ = 1;
    uint64_t evicted_ = 0;
    int shelfPage_ = -1;  // the page that takes the next shelf glyph
    int shelfX_ = 0, shelfY_ = 0, shelfHeight_ = 0;
};

// The atlas pages a mesh draws from, as they were when it was built: whether they all still
// hold what they held then, and marking them used in a frame that draws the mesh again.
class AtlasPageSet {
public:
    void clear() { pages_.clear(); }
    void add(const GlyphAtlas& atlas, int index);
    bool current(const GlyphAtlas& atlas) const;
    void touch(GlyphAtlas& atlas) const;

private:
    std::vector<std::pair<int, uint64_t>> pages_;  // index, serial
};

}  // namespace engine
