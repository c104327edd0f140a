#pragma once

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class GlyphAtlas;

class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One rendered glyph: an 8-bit coverage bitmap (row 0 on top) and where it sits relative to the pen.
struct Glyph {
    uint32_t index = 0;  // the glyph's number inside the font
    int width = 0, height = 0;
    int left = 0;     // bitmap's left edge, right of the pen
    int top = 0;      // bitmap's top row, above the baseline
    int advance = 0;  // pen step to the next glyph, in whole pixels
    std::vector<uint8_t> coverage;
};

// Synthesised styles: FreeType emboldens and slants the regular outlines, so any scalable face
// (a package's too) has them.
enum GlyphStyle : uint8_t { GlyphRegular = 0, GlyphBold = 1, GlyphItalic = 2 };

struct PlacedGlyph {
    const Glyph* glyph;  // owned by the font's cache, valid while the font lives
    int x;               // pen position, pixels right of the text box's left edge
    int baseline;        // pixels below the text box's top edge
};

struct TextLine {
    int width;          // sum of advances (and kerning) on the line
    int baseline;       // pixels below the text box's top edge
    size_t firstGlyph;  // range in TextLayout::glyphs
    size_t glyphCount;
};

// Left-aligned lines, one per "\n"-separated part (so "" is one empty line); callers that align
// differently shift each line by its width.
struct TextLayout {
    std::vector<PlacedGlyph> glyphs;
    std::vector<TextLine> lines;
    int width = 0;   // widest line
    int height = 0;  // lines * line height
};

struct TextMetrics {
    int width = 0;       // advance width of the widest line
    int height = 0;      // lines * line height
    int lineHeight = 0;  // baseline-to-baseline distance
    int ascender = 0;    // top of the line box to its baseline
    int lineCount = 0;
};

// A scalable font face at one pixel size, rendered with FreeType into a glyph cache.
// Text is UTF-8; malformed sequences show as U+FFFD, characters the font lacks as its missing-glyph
// box, "\r" is ignored and "\t" advances by four spaces. Glyph advances are hinted to whole pixels and
// pairs are kerned when the font has a kerning table, so layout is in integer pixels.
// A Font belongs to one thread at a time (the main thread). An asset like textures: held by
// std::shared_ptr, named after its file (or its package entry).
class Font : public Asset {
public:
    // Throws FontError when the file is missing or not a font, or the size is outside 1..1024.
    Font(const std::string& path, int pixelSize);
    // A font from bytes in memory (an asset package's font entry); `name` stands in for a path.
    Font(std::vector<uint8_t> bytes, const std::string& name, int pixelSize);
    ~Font();
    Font(const Font&) = delete;
    Font& operator=(const Font&) = delete;

    const char* typeName() const override { return "Font"; }

    // The default UI font, DejaVu Sans, looked up at run time among the usual font folders (the
    // environment variable SHELL_FONT, when set, names the file instead). Throws FontError listing
    // the places searched when it is not found.
    static std::string defaultFontPath();
    static std::shared_ptr<Font> loadDefault(int pixelSize);

    // Another size of the same face, sharing the loaded file.
    std::shared_ptr<Font> withSize(int pixelSize) const;
    // The same as withSize, but kept: every later call for that size returns the same font, so its
    // glyphs and atlas are shared. Throws FontError for sizes outside 1..1024.
    const std::shared_ptr<Font>& sized(int pixelSize) const;

    int pixelSize() const { return pixelSize_; }
    const std::string& path() const;
    std::string familyName() const;
    int ascender() const { return ascender_; }
    int descender() const { return descender_; }  // negative: below the baseline
    int lineHeight() const { return lineHeight_; }

    bool hasGlyph(char32_t codepoint) const;
    // Renders on first use and keeps the result.
    const Glyph& glyph(char32_t codepoint) const;
    const Glyph& glyph(char32_t codepoint, uint8_t style) const;
    // Pen adjustment between two glyphs (by Glyph::index), in whole pixels.
    int kerning(uint32_t leftIndex, uint32_t rightIndex) const;
    size_t cachedGlyphCount() const;

    TextLayout layout(std::string_view utf8) const;
    // The same layout, kept with the last few texts laid out this way: text drawn again (a
    // label every frame) is looked up, not laid out, and a new text reuses the oldest one's
    // storage. Valid until the next call of cachedLayout on this font.
    const TextLayout& cachedLayout(std::string_view utf8) const;
    TextMetrics measure(std::string_view utf8) const;

    // The textures the GPU draws this font's glyphs from, filled as glyphs are drawn.
    GlyphAtlas& atlas() const;

private:
    struct FontFile;
    struct SizedFace;
    struct KeptLayout {
        std::string text;
        TextLayout layout;
        uint64_t lastUse = 0;
    };
    Font(std::shared_ptr<FontFile> file, int pixelSize);
    static std::shared_ptr<FontFile> openFile(const std::string& path);
    void layOut(std::string_view utf8, TextLayout& into) const;

    std::shared_ptr<FontFile> file_;
    std::unique_ptr<SizedFace> face_;  // declared after file_: it must go first
    int pixelSize_;
    int ascender_ = 0, descender_ = 0, lineHeight_ = 0;
    mutable std::unique_ptr<GlyphAtlas> atlas_;
    mutable std::vector<std::pair<int, std::shared_ptr<Font>>> sizes_;
    mutable std::vector<KeptLayout> kept_;
    mutable TextLayout scratch_;
    mutable uint64_t layoutUses_ = 0;
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace engine
