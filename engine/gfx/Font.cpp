/*
 * Loads scalable fonts through FreeType, renders their glyphs on demand and places UTF-8 text as
 * glyphs at whole-pixel positions. Fonts opened from the same path share one FontFile, and each
 * Font adds a SizedFace, which holds the face at one size and the glyphs rendered from it. Text
 * goes through layOut, which takes bitmaps and advances from glyph and pair adjustments from
 * kerning; cachedLayout and measure keep recent results in front of it. Layouts point into the
 * glyph cache, which only grows, so those pointers last as long as the font. The const methods
 * fill these caches without a lock; only openFile takes one.
 */
#include "engine/gfx/Font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_SYNTHESIS_H

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <mutex>
#include <unordered_map>

#include "engine/core/Utf8.h"
#include "engine/gfx/GlyphAtlas.h"

namespace engine {

namespace {

constexpr int maxPixelSize = 1024;
// Pen positions saturate here, far beyond any texture, so absurdly long strings cannot overflow.
constexpr int64_t penLimit = INT_MAX / 4;
// Kept layouts: a few labels' worth. Each starts with room for a short label, so that a label
// whose value changes (a counter) is laid out again without growing its storage.
constexpr size_t keptLayouts = 8;
constexpr size_t keptRoom = 32;
// Longer texts (paragraphs, logs) are laid out each time into one scratch layout, so the kept
// ones hold no more than labels need.
constexpr size_t keptLimit = 512;

std::string freetypeMessage(FT_Error error) {
    const char* text = FT_Error_String(error);
    return text ? text : "FreeType error " + std::to_string(error);
}

std::vector<uint8_t> readFontFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw FontError("cannot open font file '" + path + "': " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw FontError("cannot read font file '" + path + "'");
    return bytes;
}

// Turns FreeType's bitmap into one byte per pixel, 0 to 255, with no gaps between rows. The next
// glyph loaded overwrites the slot's bitmap, so it has to be copied out.
void copyCoverage(const FT_Bitmap& bitmap, Glyph& glyph) {
    glyph.width = static_cast<int>(bitmap.width);
    glyph.height = static_cast<int>(bitmap.rows);
    glyph.coverage.assign(static_cast<size_t>(glyph.width) * glyph.height, 0);
    for (int y = 0; y < glyph.height; ++y) {
        const uint8_t* src = bitmap.buffer + static_cast<ptrdiff_t>(y) * bitmap.pitch;
        uint8_t* dst = glyph.coverage.data() + static_cast<size_t>(y) * glyph.width;
        if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY) {
            // Scales the bitmap's grey levels to 255: with 256 levels the values stay as they are,
            // with 5 levels a 2 becomes 2 * 255 / 4 = 127. The lower bound of 1 prevents a
            // division by zero.
            int top = std::max(1, static_cast<int>(bitmap.num_grays) - 1);
            for (int x = 0; x < glyph.width; ++x)
                dst[x] = static_cast<uint8_t>(std::min(255, src[x] * 255 / top));
        } else {
            // One bit per pixel, highest bit first: pixel 10 is in byte 1 under mask 0x20.
            for (int x = 0; x < glyph.width; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
        }
    }
}

}  // namespace

// The file bytes and the FreeType library its faces come from; shared by every size of one font.
struct Font::FontFile {
    std::string path;
    // FreeType reads faces from these bytes in place, so they must neither change nor go while a
    // face is open.
    std::vector<uint8_t> bytes;
    FT_Library library = nullptr;

    FontFile(std::string p, std::vector<uint8_t> b) : path(std::move(p)), bytes(std::move(b)) {
        if (FT_Error error = FT_Init_FreeType(&library)) {
            throw FontError("cannot start FreeType: " + freetypeMessage(error));
        }
    }
    ~FontFile() { FT_Done_FreeType(library); }
    FontFile(const FontFile&) = delete;
    FontFile& operator=(const FontFile&) = delete;
};

struct Font::SizedFace {
    FT_Face face = nullptr;
    // Rendered glyphs by glyph index and style (node-based: references stay valid as it grows), and
    // the characters that map to them: every character the font lacks shares its one missing-glyph
    // box, so arbitrary text cannot fill memory and atlases with copies of it.
    std::unordered_map<uint64_t, Glyph> glyphs;
    std::unordered_map<char32_t, const Glyph*> characters;
    // The same for the ASCII range, by style and character: most text is looked up here.
    std::array<const Glyph*, size_t{4} * 128> ascii{};

    // Kerning of pairs of low glyph indices (where a Latin font keeps its letters), filled as
    // pairs are met; unknownKerning until then, and for amounts too large to keep.
    static constexpr int kernedGlyphs = 256;
    static constexpr int8_t unknownKerning = INT8_MIN;
    std::vector<int8_t> kerning;

    // Files a glyph under its character for the lookups in glyph. The ASCII slot of a bold 'A' is
    // 1 * 128 + 65 = 193; style must be below 4 to stay inside the table.
    void remember(char32_t key, char32_t codepoint, uint8_t style, const Glyph* glyph) {
        characters.emplace(key, glyph);
        if (codepoint < 128) ascii[style * 128u + codepoint] = glyph;
    }

    // Has to run before the FontFile goes: FT_Done_FreeType also frees the library's faces, and
    // this would then free one twice.
    ~SizedFace() {
        if (face) FT_Done_Face(face);
    }
};

// Faces made from one file share its bytes (a font file is a megabyte or more) while any of them
// lives; a file changed on disk since is read anew.
std::shared_ptr<Font::FontFile> Font::openFile(const std::string& path) {
    struct Opened {
        std::filesystem::file_time_type written;
        std::uintmax_t size;
        std::weak_ptr<FontFile> file;
    };
    static std::mutex mutex;
    static std::unordered_map<std::string, Opened> opened;
    std::error_code ec;
    // Time and size are read before the bytes, so a file rewritten in between is stored under its
    // old stamp and the next call sees the difference.
    const auto written = std::filesystem::last_write_time(path, ec);
    const auto size = ec ? 0 : std::filesystem::file_size(path, ec);
    std::lock_guard lock(mutex);
    std::erase_if(opened, [](const auto& entry) { return entry.second.file.expired(); });
    if (!ec) {
        auto found = opened.find(path);
        if (found != opened.end() && found->second.written == written && found->second.size == size) {
            // The map holds no ownership, and the last font may let go after the sweep above; then
            // lock gives null and the file is read again.
            if (auto file = found->second.file.lock()) return file;
        }
    }
    auto file = std::make_shared<FontFile>(path, readFontFile(path));
    if (!ec) opened[path] = {written, size, file};
    return file;
}

Font::Font(const std::string& path, int pixelSize) : Font(openFile(path), pixelSize) {}

Font::Font(std::vector<uint8_t> bytes, const std::string& name, int pixelSize)
    : Font(std::make_shared<FontFile>(name, std::move(bytes)), pixelSize) {}

// The other constructors end here. face_ owns the face from the moment it is opened, so a throw
// from a later check still closes it.
Font::Font(std::shared_ptr<FontFile> file, int pixelSize)
    : file_(std::move(file)), face_(std::make_unique<SizedFace>()), pixelSize_(pixelSize) {
    if (pixelSize < 1 || pixelSize > maxPixelSize) {
        throw FontError("font size " + std::to_string(pixelSize) + " is outside 1.." +
                        std::to_string(maxPixelSize));
    }
    FT_Error error = FT_New_Memory_Face(file_->library, file_->bytes.data(),
                                        static_cast<FT_Long>(file_->bytes.size()), 0, &face_->face);
    if (error) throw FontError("'" + file_->path + "' is not a readable font: " + freetypeMessage(error));
    if (!FT_IS_SCALABLE(face_->face)) throw FontError("'" + file_->path + "' is not a scalable font");
    error = FT_Set_Pixel_Sizes(face_->face, 0, static_cast<FT_UInt>(pixelSize));
    if (error) {
        throw FontError("cannot set size " + std::to_string(pixelSize) + " on '" + file_->path +
                        "': " + freetypeMessage(error));
    }
    const FT_Size_Metrics& m = face_->face->size->metrics;
    // These metrics are in 1/64 pixel, and both are rounded away from the baseline: 950 is 14.84
    // pixels and becomes 15, -241 is -3.77 and becomes -4, which makes the span 19.
    ascender_ = static_cast<int>(std::ceil(static_cast<double>(m.ascender) / 64.0));
    descender_ = static_cast<int>(std::floor(static_cast<double>(m.descender) / 64.0));
    // Never shorter than the ascender-to-descender span, so stacked lines cannot overlap.
    lineHeight_ = std::max(
        {1, static_cast<int>(std::lround(static_cast<double>(m.height) / 64.0)), ascender_ - descender_});
    setName(std::filesystem::path(file_->path).stem().string());
}

Font::~Font() = default;

GlyphAtlas& Font::atlas() const {
    if (!atlas_) atlas_ = std::make_unique<GlyphAtlas>();
    return *atlas_;
}

std::string Font::defaultFontPath() {
    // An empty SHELL_FONT counts as unset. One that names no file throws, and the list below is
    // not tried.
    if (const char* chosen = std::getenv("SHELL_FONT"); chosen && *chosen) {
        if (!std::filesystem::is_regular_file(chosen)) {
            throw FontError(std::string("SHELL_FONT names '") + chosen + "', which is not a file");
        }
        return chosen;
    }
    static const char* const candidates[] = {
        "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",  // Debian, Ubuntu
        "/usr/share/fonts/dejavu/DejaVuSans.ttf",
        "/usr/share/fonts/TTF/DejaVuSans.ttf",
        "/usr/share/fonts/dejavu-sans-fonts/DejaVuSans.ttf",
        "/usr/local/share/fonts/DejaVuSans.ttf",
    };
    std::string searched;
    for (const char* path : candidates) {
        std::error_code ec;
        if (std::filesystem::is_regular_file(path, ec)) return path;
        searched += searched.empty() ? path : std::string(", ") + path;
    }
    throw FontError("the default font DejaVuSans.ttf was not found (searched " + searched +
                    "); install the fonts-dejavu-core package or set SHELL_FONT");
}

std::shared_ptr<Font> Font::loadDefault(int pixelSize) {
    return std::make_shared<Font>(defaultFontPath(), pixelSize);
}

std::shared_ptr<Font> Font::withSize(int pixelSize) const {
    // The constructor is private, so make_shared cannot reach it. The name is copied because the
    // constructor derives one from the path, which may differ from the name this font carries.
    std::shared_ptr<Font> font(new Font(file_, pixelSize));
    font->setName(name());
    return font;
}

// The reference points into sizes_ and can dangle once another size is added, so copy the pointer
// to keep it longer. A size that throws leaves no entry.
const std::shared_ptr<Font>& Font::sized(int pixelSize) const {
    for (const auto& [size, font] : sizes_) {
        if (size == pixelSize) return font;
    }
    sizes_.emplace_back(pixelSize, withSize(pixelSize));
    return sizes_.back().second;
}

const std::string& Font::path() const {
    return file_->path;
}

std::string Font::familyName() const {
    return face_->face->family_name ? face_->face->family_name : "";
}

bool Font::hasGlyph(char32_t codepoint) const {
    return FT_Get_Char_Index(face_->face, codepoint) != 0;
}

size_t Font::cachedGlyphCount() const {
    return face_->glyphs.size();
}

const Glyph& Font::glyph(char32_t codepoint) const {
    return glyph(codepoint, GlyphRegular);
}

// Looks in the ASCII table, then among known characters, then among glyphs by index, and renders
// only when all three miss. The result keeps its address for the font's life, which layouts and
// the atlas depend on.
const Glyph& Font::glyph(char32_t codepoint, uint8_t style) const {
    // Other bits are dropped, so the ASCII index is at most 3 * 128 + 127 = 511, the table's last.
    style &= GlyphBold | GlyphItalic;
    if (codepoint < 128) {
        if (const Glyph* known = face_->ascii[style * 128u + codepoint]) return *known;
    }
    // Unicode ends at 0x10FFFF, so the style fits above it: bold U+00E9 has the key 0x010000E9.
    char32_t key = codepoint | (static_cast<char32_t>(style) << 24);
    auto found = face_->characters.find(key);
    if (found != face_->characters.end()) return *found->second;

    FT_Face face = face_->face;
    uint32_t index = FT_Get_Char_Index(face, codepoint);
    uint64_t glyphKey = (static_cast<uint64_t>(style) << 32) | index;
    // Characters the font lacks are not remembered one by one: any number of them costs nothing.
    if (auto rendered = face_->glyphs.find(glyphKey); rendered != face_->glyphs.end()) {
        if (index != 0) face_->remember(key, codepoint, style, &rendered->second);
        return rendered->second;
    }
    Glyph glyph;
    glyph.index = index;
    // A glyph FreeType cannot render is kept as an empty one, so a bad font cannot stop a frame.
    if (FT_Load_Glyph(face, glyph.index, style ? FT_LOAD_NO_BITMAP : FT_LOAD_DEFAULT) == 0) {
        FT_GlyphSlot slot = face->glyph;
        // Slanting works on outlines, which is why styled glyphs are loaded without embedded
        // bitmaps. Both effects must come before rendering turns the outline into pixels.
        if (style & GlyphItalic) FT_GlyphSlot_Oblique(slot);
        if (style & GlyphBold) FT_GlyphSlot_Embolden(slot);
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0) {
            // Rounds 1/64 pixels to whole ones: 600 gives 632 >> 6 = 9, 630 gives 662 >> 6 = 10. A
            // space has an advance but no pixels.
            glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6);
            glyph.left = slot->bitmap_left;
            glyph.top = slot->bitmap_top;
            if (slot->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY ||
                slot->bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
                copyCoverage(slot->bitmap, glyph);
            }
        }
    }
    const Glyph& stored = face_->glyphs.emplace(glyphKey, std::move(glyph)).first->second;
    if (index != 0) face_->remember(key, codepoint, style, &stored);
    return stored;
}

// Index 0 stands for the missing glyph and, when layOut passes it, for no left neighbour; neither
// kerns.
int Font::kerning(uint32_t leftIndex, uint32_t rightIndex) const {
    if (!FT_HAS_KERNING(face_->face) || leftIndex == 0 || rightIndex == 0) return 0;
    constexpr uint32_t side = SizedFace::kernedGlyphs;
    int8_t* kept = nullptr;
    if (leftIndex < side && rightIndex < side) {
        if (face_->kerning.empty()) face_->kerning.assign(size_t{side} * side, SizedFace::unknownKerning);
        kept = &face_->kerning[size_t{leftIndex} * side + rightIndex];
        if (*kept != SizedFace::unknownKerning) return *kept;
    }
    FT_Vector delta{};
    if (FT_Get_Kerning(face_->face, leftIndex, rightIndex, FT_KERNING_DEFAULT, &delta)) return 0;
    const int amount = static_cast<int>((delta.x + 32) >> 6);
    // An amount of -128 is left out because it is the mark for an unknown pair.
    if (kept && amount > INT8_MIN && amount <= INT8_MAX) *kept = static_cast<int8_t>(amount);
    return amount;
}

TextLayout Font::layout(std::string_view utf8) const {
    TextLayout result;
    layOut(utf8, result);
    return result;
}

const TextLayout& Font::cachedLayout(std::string_view utf8) const {
    if (utf8.size() > keptLimit) {
        layOut(utf8, scratch_);
        return scratch_;
    }
    ++layoutUses_;
    for (KeptLayout& k : kept_) {
        if (k.text == utf8) {
            k.lastUse = layoutUses_;
            return k.layout;
        }
    }
    KeptLayout* slot = nullptr;
    if (kept_.size() < keptLayouts) {
        kept_.reserve(keptLayouts);
        slot = &kept_.emplace_back();
        slot->text.reserve(keptRoom);
        slot->layout.glyphs.reserve(keptRoom);
        slot->layout.lines.reserve(2);
    } else {
        slot = &*std::min_element(kept_.begin(), kept_.end(), [](const KeptLayout& a, const KeptLayout& b) {
            return a.lastUse < b.lastUse;
        });
    }
    slot->text.assign(utf8);
    slot->lastUse = layoutUses_;
    layOut(utf8, slot->layout);
    return slot->layout;
}

// Places glyphs from left to right, reusing the storage of result. With advances of 11 and a
// kerning of -1, "AV" puts A at 0 and V at 10 and is 21 wide.
void Font::layOut(std::string_view utf8, TextLayout& result) const {
    result.glyphs.clear();
    result.lines.clear();
    result.width = 0;
    int64_t pen = 0;
    int baseline = ascender_;
    uint32_t previous = 0;
    TextLine line{0, baseline, 0, 0};
    auto finishLine = [&] {
        // Negative kerning can take the pen left of 0, but a width is never negative.
        line.width = static_cast<int>(std::clamp<int64_t>(pen, 0, penLimit));
        line.glyphCount = result.glyphs.size() - line.firstGlyph;
        result.width = std::max(result.width, line.width);
        result.lines.push_back(line);
    };
    size_t pos = 0;
    while (pos < utf8.size()) {
        char32_t cp = nextCodepoint(utf8, pos);
        if (cp == '\r') continue;
        if (cp == '\n') {
            finishLine();
            pen = 0;
            previous = 0;
            baseline = static_cast<int>(std::min<int64_t>(int64_t{baseline} + lineHeight_, penLimit));
            line = TextLine{0, baseline, result.glyphs.size(), 0};
            continue;
        }
        if (cp == '\t') {
            pen = std::min(pen + int64_t{4} * glyph(' ').advance, penLimit);
            previous = 0;
            continue;
        }
        const Glyph& g = glyph(cp);
        // Kerning moves the pen before the glyph is placed, so it shifts this glyph and everything
        // after it on the line.
        pen = std::clamp<int64_t>(pen + kerning(previous, g.index), -penLimit, penLimit);
        result.glyphs.push_back({&g, static_cast<int>(pen), baseline});
        pen = std::min(pen + g.advance, penLimit);
        previous = g.index;
    }
    // Closes the last line, which no "\n" ends: "" gives one line and "a\n" two, the second empty.
    finishLine();
    result.height = static_cast<int>(
        std::min<int64_t>(static_cast<int64_t>(result.lines.size()) * lineHeight_, penLimit));
}

// Uses the same kept layouts as cachedLayout: measuring and then drawing a label lays it out once,
// but a reference obtained from cachedLayout earlier is no longer valid.
TextMetrics Font::measure(std::string_view utf8) const {
    const TextLayout& l = cachedLayout(utf8);
    return {l.width, l.height, lineHeight_, ascender_, static_cast<int>(l.lines.size())};
}

}  // namespace engine
