/*
 * Turns UTF-8 text with markup into positioned quads in two stages that meet in the Layout scratch
 * object. layout() parses the text and has a LayoutPass place units on lines, measure those lines
 * and cut them to the box, in pixels with whole-number pen positions. emit() then walks the kept
 * lines, places their glyphs in the atlas and writes vertices, characters and lines in canvas
 * units, with y growing upwards from the pivot. The preferred-size queries run only the first
 * stage, overwriting the scratch but not the generated vertices. Indices into the markup units,
 * the laid-out units and the character list all agree, which is what ties the stages together.
 */
#include "engine/ui/TextGenerator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/Utf8.h"
#include "engine/ui/TextMarkup.h"

namespace engine::ui {

namespace {

// Upper bound on the pixel size asked of a font, and on the sizes in units that best fit tries.
constexpr int maxPixelSize = 1024;
// A <size> tag may ask for this many times the component's own size: chat text with huge sizes
// would otherwise fill the glyph atlas with a few glyphs each a page.
constexpr float maxTagSizeFactor = 4;

// Only these two count as blank for wrapping and line width. Other space characters, such as the
// no-break space, are treated as content and give no place to break.
bool isLayoutSpace(char32_t cp) {
    return cp == ' ' || cp == '\t';
}

// Float settings pass through here before they reach clamps, comparisons and casts to int, where a
// NaN or an infinity would give a meaningless or undefined result.
float finiteOr(float v, float fallback) {
    return std::isfinite(v) ? v : fallback;
}

// Rounds to whole pixels within 1..maxPixelSize: 14 units at scale 1.5 give 21. A product that is
// not finite becomes 0 and so ends as 1. The result is never 0, which lets fontAt() use 0 for "no
// font yet".
int pixelSizeFor(float units, float scale) {
    float px = std::round(finiteOr(units * scale, 0));
    return static_cast<int>(std::clamp(px, 1.0f, static_cast<float>(maxPixelSize)));
}

// Returns bits rather than a choice, so that shape() can OR in what the markup adds: an italic tag
// in bold text gives both.
uint8_t glyphStyleOf(FontStyle style) {
    const bool bold = style == FontStyle::Bold || style == FontStyle::BoldAndItalic;
    const bool italic = style == FontStyle::Italic || style == FontStyle::BoldAndItalic;
    return (bold ? GlyphBold : 0) | (italic ? GlyphItalic : 0);
}

// The fonts drawn by any generator: the shared atlas holds pointers to their glyphs.
std::vector<FontPtr>& keptFonts() {
    static std::vector<FontPtr> fonts;
    return fonts;
}

// Adds a font once, however often it is laid out; nothing takes it out again.
void keep(const FontPtr& font) {
    auto& fonts = keptFonts();
    if (std::find(fonts.begin(), fonts.end(), font) == fonts.end()) fonts.push_back(font);
}

// Texels to texture coordinates along a side of `size` texels. Pages are a power of two wide and
// high, where multiplying by the reciprocal is exact and spares a division per corner.
class TexelScale {
public:
    TexelScale() = default;
    // A power of two has a single bit set, so size & (size - 1) is 0: for 512, 128 texels become
    // 128 × (1/512) = 0.25. inverse_ is computed from size_, so size_ must stay declared before
    // it.
    explicit TexelScale(int size)
        : size_(static_cast<float>(size)),
          exact_(size > 0 && (size & (size - 1)) == 0),
          inverse_(size > 0 ? 1 / size_ : 0) {}
    float operator()(int texels) const {
        const float t = static_cast<float>(texels);
        return exact_ ? t * inverse_ : t / size_;
    }

private:
    float size_ = 1;
    bool exact_ = true;
    float inverse_ = 1;
};

}  // namespace

// What a layout pass leaves for emit(), in pixels. units runs parallel to markup.units, index for
// index, and lines hold ranges into both.
struct TextGenerator::Layout {
    struct Unit {
        // For a unit that shape() has placed, this includes the kerning against the glyph before
        // it.
        int x = 0;        // pen before the unit, pixels from the line's left edge
        int advance = 0;  // pixels
        // Stays null for tags, placeholders, tabs and line ends. It points into a font, so that
        // font has to outlive the layout.
        const Glyph* glyph = nullptr;
        float quadWidth = 0, quadHeight = 0;  // pixels, for placeholders
    };
    struct Line {
        // Ranges follow one another without gaps, and a line feed belongs to the line it ends. An
        // empty last line has begin and end both equal to the unit count.
        size_t begin = 0, end = 0;  // unit range
        int width = 0;              // up to the end of the last unit that is not a space
        int ascent = 0, descent = 0, height = 0;
        float advance = 0;  // height × line spacing
    };
    Markup markup;
    std::vector<Unit> units;
    std::vector<Line> lines;
    // The kept lines are the first ones in `lines`; emit() draws no others.
    size_t keptLines = 0;
    int widest = 0;         // among kept lines
    float totalHeight = 0;  // of kept lines
    float allHeight = 0;
    int sizeUsed = 0;
    float scale = 1;
};

// One layout of the text at a given plain font size: lines are placed one at a time, measured,
// then cut to the box's height.
struct TextGenerator::LayoutPass {
    // Reads out.scale and keeps references into out.markup, so both must be filled in before the
    // pass is constructed, and the arguments must outlive it.
    LayoutPass(const TextGenerationSettings& settings, const Font& base, Layout& out);

    // Lays the text out with `fontSize` units as the plain size; returns whether it fits the box.
    bool run(float fontSize);
    // The largest size in min..max whose text fits (the smallest when none fits).
    int bestFitSize(int min, int max);

private:
    const Font* fontAt(size_t i);
    // Places the units of the line that starts at `lineStart`; returns where the next one starts.
    size_t placeLine(size_t lineStart);
    // Gives unit `i` its glyph or placeholder quad and its advance; returns its kerning.
    int shape(size_t i, const Font& font, bool sameFontAsPrevious, uint32_t& previousGlyph);
    void addLine(size_t begin, size_t end);
    // Keeps the lines that fit the box's height; returns whether the text fits the box.
    bool keepLinesThatFit();

    const TextGenerationSettings& settings_;
    const Font& base_;
    Layout& out_;
    const std::vector<MarkupUnit>& units_;
    const std::vector<MarkupStyle>& styles_;
    // wrap_ is initialised from widthPx_, so it must stay declared after it.
    const float scale_, widthPx_, heightPx_, spacing_;
    const bool wrap_;
    const uint8_t baseStyle_;
    const float tagSizeLimit_;  // units
    int basePx_ = 0;
    // The font of the last size looked up, with its pixel size below, so that a run of units of
    // one size asks for the font once.
    const Font* lastFont_ = nullptr;
    int lastPx_ = 0;
};

// A negative or non-finite box side becomes 0, which turns off wrapping or the height limit for
// that side. The tag limit takes the larger of the font size and, with best fit, its maximum: font
// size 14 allows tags up to 56 units, and 160 with a best-fit maximum of 40.
TextGenerator::LayoutPass::LayoutPass(const TextGenerationSettings& settings, const Font& base, Layout& out)
    : settings_(settings),
      base_(base),
      out_(out),
      units_(out.markup.units),
      styles_(out.markup.styles),
      scale_(out.scale),
      widthPx_(std::max(0.0f, finiteOr(settings.generationExtents.x, 0)) * out.scale),
      heightPx_(std::max(0.0f, finiteOr(settings.generationExtents.y, 0)) * out.scale),
      spacing_(finiteOr(settings.lineSpacing, 1)),
      wrap_(settings.horizontalOverflow == HorizontalWrapMode::Wrap && widthPx_ > 0),
      baseStyle_(glyphStyleOf(settings.fontStyle)),
      tagSizeLimit_(
          maxTagSizeFactor *
          static_cast<float>(std::max(
              {1, settings.fontSize, settings.resizeTextForBestFit ? settings.resizeTextMaxSize : 1}))) {}

// Can be called repeatedly on one pass: lines, units and the font memo start afresh each time. The
// loop body runs at least once, so an empty text still gets one line with the plain font's height.
// For "a\n" the loop adds the range 0..2 and the step after it adds 2..2.
bool TextGenerator::LayoutPass::run(float fontSize) {
    out_.lines.clear();
    out_.units.assign(units_.size(), {});
    basePx_ = pixelSizeFor(fontSize, scale_);
    out_.sizeUsed = static_cast<int>(fontSize);
    lastFont_ = nullptr;
    lastPx_ = 0;
    size_t lineStart = 0;
    do {
        size_t end = placeLine(lineStart);
        addLine(lineStart, end);
        lineStart = end;
    } while (lineStart < units_.size());
    // A text ending in a line feed has an empty last line.
    if (!units_.empty() && units_.back().kind == MarkupUnit::Char && units_.back().codepoint == '\n') {
        addLine(units_.size(), units_.size());
    }
    return keepLinesThatFit();
}

// Binary search, which relies on larger sizes not fitting once a smaller one fails. From 10..40 it
// tries 25, and if that fits, 33 next. A maximum below the minimum leaves just the minimum to try.
// out_ ends up holding the last size tried, not necessarily the best, so the caller has to run()
// again with the result.
int TextGenerator::LayoutPass::bestFitSize(int min, int max) {
    int lo = std::clamp(min, 1, maxPixelSize);
    int hi = std::clamp(max, lo, maxPixelSize);
    int best = lo;
    while (lo <= hi) {
        int mid = lo + (hi - lo) / 2;
        if (run(static_cast<float>(mid))) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    return best;
}

// A size from a tag is capped and then scaled; a style without one uses the plain size of the
// current run.
const Font* TextGenerator::LayoutPass::fontAt(size_t i) {
    const MarkupStyle& s = styles_[units_[i].style];
    int px = s.size > 0 ? pixelSizeFor(std::min(s.size, tagSizeLimit_), scale_) : basePx_;
    if (px != lastPx_) {
        lastFont_ = base_.sized(px).get();
        lastPx_ = px;
    }
    return lastFont_;
}

// Walks forward until a line feed, an overflow or the end of the text. An overflow needs content
// already on the line, so each call on remaining text advances by at least one unit and run()
// cannot loop forever, even in a box narrower than one glyph.
size_t TextGenerator::LayoutPass::placeLine(size_t lineStart) {
    int pen = 0;
    uint32_t previous = 0;
    const Font* previousFont = nullptr;
    size_t lastBreak = 0;  // 0: none on this line (a break never falls at the line's start)
    bool hasContent = false;
    for (size_t i = lineStart; i < units_.size(); ++i) {
        const MarkupUnit& mu = units_[i];
        Layout::Unit& u = out_.units[i];
        // A unit may have been shaped already on the previous line, before that line was cut back
        // to its last break, so old values are cleared first.
        u = {};
        u.x = pen;
        // Tags take no room and leave the previous glyph alone, so kerning still applies between
        // two letters with a tag between them if both use the same font.
        if (mu.kind == MarkupUnit::Tag || mu.kind == MarkupUnit::PairTail) continue;
        const Font* f = fontAt(i);
        const bool isChar = mu.kind == MarkupUnit::Char;
        if (isChar && mu.codepoint == '\n') return i + 1;
        if (isChar && mu.codepoint == '\r') continue;
        int kern = shape(i, *f, f == previousFont, previous);
        previousFont = f;
        bool blank = isChar && isLayoutSpace(mu.codepoint);
        bool wide = isChar && isWide(mu.codepoint);
        // Recorded before the overflow test, so that a wide character that does not fit can itself
        // open the next line.
        if (wide && hasContent) lastBreak = i;
        // Blanks never overflow: they hang past the edge and the next visible unit wraps. In a box
        // of 100 pixels, with letters of 30 and a space of 10, "ab cd" puts c at 70..100, which
        // fits; d would reach 130, so the line is cut at the break after the space and c starts
        // the next one. The 0.01 absorbs float rounding in the box width.
        if (wrap_ && !blank && hasContent && static_cast<float>(pen + kern + u.advance) > widthPx_ + 0.01f) {
            return lastBreak > lineStart ? lastBreak : i;
        }
        u.x = pen + kern;
        pen = u.x + u.advance;
        if (!blank) hasContent = true;
        // After a character outside the BMP, past its second unit: a line never starts inside one.
        if ((blank || wide) && hasContent) lastBreak = i + (wide ? utf16Length(mu.codepoint) : 1);
    }
    return units_.size();
}

int TextGenerator::LayoutPass::shape(size_t i, const Font& f, bool sameFontAsPrevious,
                                     uint32_t& previousGlyph) {
    const MarkupUnit& mu = units_[i];
    Layout::Unit& u = out_.units[i];
    // A positive height is in units, a negative one is a multiple of the font's pixel size, and
    // zero means that size itself. At 20 pixels, a height of -1.5 gives 30, and a width factor of
    // 2 then gives 60.
    if (mu.kind == MarkupUnit::Quad) {
        float h = mu.quadHeight > 0   ? mu.quadHeight * scale_
                  : mu.quadHeight < 0 ? -mu.quadHeight * static_cast<float>(f.pixelSize())
                                      : static_cast<float>(f.pixelSize());
        u.quadHeight = std::clamp(finiteOr(h, 0), 0.0f, 4096.0f);
        u.quadWidth = std::clamp(finiteOr(u.quadHeight * mu.quadWidth, 0), 0.0f, 4096.0f);
        u.advance = static_cast<int>(std::lround(u.quadWidth));
        // Forgets the glyph before the gap, so that the next one is not kerned against it.
        previousGlyph = 0;
        return 0;
    }
    if (mu.codepoint == '\t') {
        // A tab is a fixed advance of four spaces, not a jump to a tab stop.
        u.advance = 4 * f.glyph(' ').advance;
        previousGlyph = 0;
        return 0;
    }
    const MarkupStyle& s = styles_[mu.style];
    uint8_t style = baseStyle_ | (s.bold ? GlyphBold : 0) | (s.italic ? GlyphItalic : 0);
    u.glyph = &f.glyph(mu.codepoint, style);
    // Kerning pairs glyph indices of a single font, so a change of size between two characters
    // drops it.
    int kern = sameFontAsPrevious ? f.kerning(previousGlyph, u.glyph->index) : 0;
    u.advance = u.glyph->advance;
    previousGlyph = u.glyph->index;
    return kern;
}

// Measures a range that placeLine() has already placed, since it reads the units' positions and
// advances. The tallest font or placeholder on the line decides its height.
void TextGenerator::LayoutPass::addLine(size_t begin, size_t end) {
    Layout::Line line{begin, end};
    int lineHeight = 0;
    bool any = false;
    for (size_t i = begin; i < end; ++i) {
        const MarkupUnit& mu = units_[i];
        const Layout::Unit& u = out_.units[i];
        if (mu.kind == MarkupUnit::Tag || mu.kind == MarkupUnit::PairTail) continue;
        // Skipped so that the size in force at the line feed does not make a line with other
        // content taller.
        if (mu.kind == MarkupUnit::Char && mu.codepoint == '\n') continue;
        const Font* f = fontAt(i);
        any = true;
        line.ascent = std::max(line.ascent, f->ascender());
        // Descenders lie below the baseline as negative numbers; the line stores the depth as a
        // positive one.
        line.descent = std::max(line.descent, -f->descender());
        lineHeight = std::max(lineHeight, f->lineHeight());
        if (mu.kind == MarkupUnit::Quad) {
            // A placeholder stands on the baseline, so it raises the ascent and leaves the descent
            // as it is.
            line.ascent = std::max(line.ascent, static_cast<int>(std::ceil(u.quadHeight)));
        }
        bool blank = mu.kind == MarkupUnit::Char && isLayoutSpace(mu.codepoint);
        // A blank does not extend the width itself, but a later visible unit does, because its x
        // already includes the blanks before it. Spaces at the end therefore do not shift centred
        // or right-aligned text.
        if (!blank) line.width = std::max(line.width, u.x + u.advance);
    }
    // A line with only tags or a line feed still needs a height: it takes the font of its first
    // unit, so an empty line inside a size tag has that size. Past the end of the text the plain
    // size is used.
    if (!any) {
        const Font* f = begin < units_.size() ? fontAt(begin) : base_.sized(basePx_).get();
        line.ascent = f->ascender();
        line.descent = -f->descender();
        lineHeight = f->lineHeight();
    }
    // Mixed content can need more than any font's own line height: an ascent of 60 from a
    // placeholder and a descent of 5 give 65, even if the font asks for 24.
    line.height = std::max(lineHeight, line.ascent + line.descent);
    line.advance = static_cast<float>(line.height) * spacing_;
    out_.lines.push_back(line);
}

// With lines of 20 pixels in a box of 50, truncation keeps two: the third brings allHeight to 60
// and stops the loop, while totalHeight stays 40. allHeight grows before the test so that the
// result is then false, which tells best fit to go smaller.
bool TextGenerator::LayoutPass::keepLinesThatFit() {
    out_.allHeight = 0;
    out_.keptLines = 0;
    out_.totalHeight = 0;
    out_.widest = 0;
    bool truncate = settings_.verticalOverflow == VerticalWrapMode::Truncate && heightPx_ > 0;
    for (const Layout::Line& line : out_.lines) {
        out_.allHeight += line.advance;
        if (truncate && out_.allHeight > heightPx_ + 0.01f) break;
        ++out_.keptLines;
        out_.totalHeight = out_.allHeight;
        out_.widest = std::max(out_.widest, line.width);
    }
    // Checked in overflow mode too, so best fit respects the box's height even when no line would
    // be dropped.
    bool fitsHeight = heightPx_ <= 0 || out_.allHeight <= heightPx_ + 0.01f;
    bool fitsWidth = widthPx_ <= 0 || static_cast<float>(out_.widest) <= widthPx_ + 0.01f;
    return fitsHeight && fitsWidth;
}

TextGenerator::TextGenerator() : scratch_(std::make_unique<Layout>()) {}
// Defined here, where Layout is complete: the unique_ptr to it cannot be destroyed with the
// forward declaration in the header.
TextGenerator::~TextGenerator() = default;

VertexLayout TextGenerator::defaultVertexLayout() {
#ifdef SHELL_TEXT_FULL_VERTEX_LAYOUT
    return VertexLayout::Full;
#else
    return VertexLayout::Compact;
#endif
}

// The load is attempted once per process and a failure is remembered as null, so later calls
// neither retry nor log. The 16 is not the size drawn, since layout asks the font for each size it
// needs.
const FontPtr& TextGenerator::defaultFont() {
    static FontPtr font = [] {
        try {
            return Font::loadDefault(16);
        } catch (const FontError& e) {
            if (Engine* engine = Engine::currentOrNull())
                engine->log().error(std::string("UI text: ") + e.what());
            return FontPtr{};
        }
    }();
    return font;
}

// The engine is looked up on each call, and the generator's own atlas is created only when first
// needed without one.
GlyphAtlas& TextGenerator::glyphAtlas() {
    if (Engine* engine = Engine::currentOrNull()) return engine->services().get<GlyphAtlas>();
    if (!ownAtlas_) ownAtlas_ = std::make_unique<GlyphAtlas>();
    return *ownAtlas_;
}

void TextGenerator::layout(std::string_view text, const TextGenerationSettings& settings, Layout& out) {
    // Cleared before any early return, so that without a font or a positive size emit() finds no
    // kept lines and produces nothing.
    out.lines.clear();
    out.units.clear();
    out.keptLines = 0;
    out.widest = 0;
    out.totalHeight = out.allHeight = 0;
    out.sizeUsed = 0;
    // A zero, negative or non-finite scale becomes 1, since emit() divides by it.
    out.scale = finiteOr(settings.scaleFactor, 1) > 0 ? finiteOr(settings.scaleFactor, 1) : 1;
    parseMarkup(text, settings.richText, out.markup);

    const FontPtr& base = settings.font ? settings.font : defaultFont();
    if (!base) return;
    keep(base);
    LayoutPass pass(settings, *base, out);
    try {
        if (!settings.resizeTextForBestFit) {
            if (settings.fontSize > 0) pass.run(static_cast<float>(settings.fontSize));
            return;
        }
        int best = pass.bestFitSize(settings.resizeTextMinSize, settings.resizeTextMaxSize);
        // Repeats the layout at the chosen size, because the search may have ended on a size that
        // did not fit.
        pass.run(static_cast<float>(best));
    } catch (const FontError& e) {
        // A font that cannot take a size: nothing is drawn, and the reason is logged.
        out.lines.clear();
        out.keptLines = 0;
        out.allHeight = out.totalHeight = 0;
        out.widest = 0;
        if (Engine* engine = Engine::currentOrNull())
            engine->log().error(std::string("UI text: ") + e.what());
    }
}

// Works in pixels and multiplies by inv only when storing, so that rounding lands on whole pixels
// whatever the canvas scale. Results of the previous call are cleared even when no line is kept.
void TextGenerator::emit(const TextGenerationSettings& settings, const Layout& layout) {
    verts_.clear();
    characters_.clear();
    lines_.clear();
    rectExtents_ = {};
    placedPages_.clear();
    fontSizeUsed_ = layout.sizeUsed;
    layoutUsed_ = settings.vertexLayout.value_or(defaultVertexLayout());
    if (layout.keptLines == 0) return;

    const float scale = layout.scale, inv = 1.0f / scale;
    const float widthPx = std::max(0.0f, finiteOr(settings.generationExtents.x, 0)) * scale;
    const float heightPx = std::max(0.0f, finiteOr(settings.generationExtents.y, 0)) * scale;
    // The pivot is the origin: a box of 200 × 50 pixels with pivot (0.5, 0.5) has its left edge at
    // -100 and its top at 25.
    const float boxLeft = -finiteOr(settings.pivot.x, 0.5f) * widthPx;
    const float boxTop = (1 - finiteOr(settings.pivot.y, 0.5f)) * heightPx;
    const Vec2 anchor = anchorFractions(settings.textAnchor);
    const bool full = layoutUsed_ == VertexLayout::Full;
    const Color32 baseColor = Color32::from(settings.color);
    const std::vector<MarkupUnit>& units = layout.markup.units;
    const std::vector<MarkupStyle>& styles = layout.markup.styles;
    GlyphAtlas& atlas = glyphAtlas();

    size_t unitCount = layout.lines[layout.keptLines - 1].end;
    // No unit emits more than four vertices, so this is an upper bound and the vector does not
    // grow inside the loop.
    verts_.reserve(unitCount * 4);
    characters_.reserve(unitCount);
    // The free height is shared out by the anchor: 30 pixels of text centred in that box of 50
    // start at 25 - 20 × 0.5 = 15. Text taller than the box makes the free height negative, so
    // centred text spills out equally above and below.
    const float textTop = std::round(boxTop - (heightPx - layout.totalHeight) * anchor.y);
    float top = textTop;
    float minX = 0, maxX = 0;
    int lastPage = -1;                   // placedPages_ has it already
    const Texture* texelPage = nullptr;  // the page texelsX and texelsY are for
    TexelScale texelsX, texelsY;
    for (size_t l = 0; l < layout.keptLines; ++l) {
        const Layout::Line& line = layout.lines[l];
        // Each line is rounded from the unrounded running top, so fractions do not add up: with an
        // advance of 20.4, lines start 0, 20 and 41 pixels down.
        float lineTop = std::round(top);
        float left = std::round(boxLeft + (widthPx - static_cast<float>(line.width)) * anchor.x);
        float baseline = lineTop - static_cast<float>(line.ascent);
        lines_.push_back({static_cast<int>(line.begin), line.advance * inv, lineTop * inv,
                          (line.advance - static_cast<float>(line.height)) * inv});
        if (l == 0 || left < minX) minX = left;
        if (l == 0 || left + static_cast<float>(line.width) > maxX)
            maxX = left + static_cast<float>(line.width);
        top -= line.advance;

        for (size_t i = line.begin; i < line.end; ++i) {
            const MarkupUnit& mu = units[i];
            const Layout::Unit& u = layout.units[i];
            float pen = left + static_cast<float>(u.x);
            // Added for every unit, tags and line feeds included, before anything below can skip
            // ahead; this keeps character indices equal to text indices.
            characters_.push_back({{pen * inv, lineTop * inv}, static_cast<float>(u.advance) * inv});

            const MarkupStyle& style = styles[mu.style];
            Color32 color = baseColor;
            if (style.hasColor) {
                color = style.color;
                // A tag's colour replaces the component's, but the alphas multiply, so fading the
                // component fades coloured text too: 128 with 128 gives (16384 + 127) / 255 = 64.
                color.a = static_cast<uint8_t>((color.a * baseColor.a + 127) / 255);
            }
            // Written in place: a vertex built on the stack and copied in stalls on its
            // piecewise stores, which costs more than the rest of the loop.
            auto put = [&](const Vec3& position, Color32 c, Vec2 uv0, Vec2 uv1) {
                UIVertex& out = verts_.emplace_back();
                out.position = position;
                out.color = c;
                out.uv0 = uv0;
                out.uv1 = uv1;
            };
            // Four vertices at one point cover no area but keep the count of four per unit.
            auto degenerate = [&] {
                const Vec3 at{pen * inv, baseline * inv, 0};
                for (int k = 0; k < 4; ++k) put(at, color, {}, {});
            };
            // A continue inside this switch moves on to the next unit; only a character breaks out
            // to the glyph code below.
            switch (mu.kind) {
                case MarkupUnit::Tag:
                    if (full) degenerate();
                    continue;
                case MarkupUnit::PairTail:
                    // Emitted in the compact layout as well, so a character of two units takes
                    // eight vertices in both.
                    degenerate();
                    continue;
                case MarkupUnit::Quad: {
                    // Reserved for an image drawn by someone else: transparent.
                    float x0 = pen * inv, x1 = (pen + u.quadWidth) * inv;
                    float y0 = baseline * inv, y1 = (baseline + u.quadHeight) * inv;
                    const Vec3 corners[4] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
                    for (const Vec3& c : corners) put(c, {0, 0, 0, 0}, {}, {});
                    continue;
                }
                case MarkupUnit::Char:
                    break;
            }
            char32_t cp = mu.codepoint;
            if (cp == ' ' || cp == '\n' || cp == '\r' || cp == '\t') {
                if (full) degenerate();
                continue;
            }
            const AtlasSlot* slot = u.glyph ? atlas.place(*u.glyph) : nullptr;
            // A glyph that gets no slot still takes its four vertices, so the vertex count does
            // not depend on the state of the atlas.
            if (!slot) {
                degenerate();
                continue;
            }
            const Glyph& g = *u.glyph;
            // The texel scales are rebuilt only when the page changes, as neighbouring glyphs
            // often share one.
            if (const Texture* page = atlas.page(slot->page).get(); page != texelPage) {
                texelsX = TexelScale(page->width());
                texelsY = TexelScale(page->height());
                texelPage = page;
            }
            float u0 = texelsX(slot->x), u1 = texelsX(slot->x + g.width);
            // Slot rows count down from the top of the page while v counts up, hence the flip: row
            // 64 of a page 512 high is v = 0.875.
            float vTop = 1 - texelsY(slot->y), vBottom = 1 - texelsY(slot->y + g.height);
            float x0 = (pen + static_cast<float>(g.left)) * inv, x1 = x0 + static_cast<float>(g.width) * inv;
            float y1 = (baseline + static_cast<float>(g.top)) * inv,
                  y0 = y1 - static_cast<float>(g.height) * inv;
            const Vec2 pageUv{static_cast<float>(slot->page), 0};
            // Skips only consecutive repeats; text that alternates between two pages adds each of
            // them again.
            if (slot->page != lastPage) {
                placedPages_.add(atlas, slot->page);
                lastPage = slot->page;
            }
            const Vec3 corners[4] = {{x0, y1, 0}, {x1, y1, 0}, {x1, y0, 0}, {x0, y0, 0}};
            const Vec2 uvs[4] = {{u0, vTop}, {u1, vTop}, {u1, vBottom}, {u0, vBottom}};
            for (int k = 0; k < 4; ++k) put(corners[k], color, uvs[k], pageUv);
        }
    }
    // The rectangle starts at its lower edge, the text's top minus its height, because y grows
    // upwards.
    rectExtents_ = {minX * inv, (textTop - layout.totalHeight) * inv, (maxX - minX) * inv,
                    layout.totalHeight * inv};
}

// Regenerates unconditionally, then records the text and settings that populateWithErrors()
// compares against.
void TextGenerator::populate(std::string_view text, const TextGenerationSettings& settings) {
    layout(text, settings, *scratch_);
    emit(settings, *scratch_);
    lastText_.assign(text);
    lastSettings_ = settings;
    valid_ = true;
}

namespace {
// Covers every field of TextGenerationSettings. A field added there must be added here too, or
// changing it would leave the old vertices in use.
bool sameSettings(const TextGenerationSettings& a, const TextGenerationSettings& b) {
    return a.font == b.font && a.fontSize == b.fontSize && a.fontStyle == b.fontStyle &&
           a.lineSpacing == b.lineSpacing && a.textAnchor == b.textAnchor && a.richText == b.richText &&
           a.horizontalOverflow == b.horizontalOverflow && a.verticalOverflow == b.verticalOverflow &&
           a.resizeTextForBestFit == b.resizeTextForBestFit && a.resizeTextMinSize == b.resizeTextMinSize &&
           a.resizeTextMaxSize == b.resizeTextMaxSize && a.scaleFactor == b.scaleFactor &&
           a.pivot == b.pivot && a.generationExtents == b.generationExtents && a.color == b.color &&
           a.vertexLayout == b.vertexLayout;
}
}  // namespace

bool TextGenerator::populateWithErrors(std::string_view text, const TextGenerationSettings& settings) {
    // The vertices hold texture coordinates into atlas pages, so equal text and settings are not
    // enough: the pages must still be current as well.
    if (valid_ && text == lastText_ && sameSettings(settings, lastSettings_) &&
        placedPages_.current(glyphAtlas())) {
        return true;
    }
    populate(text, settings);
    return true;
}

void TextGenerator::invalidate() {
    // The present vertices stay readable; only the next populateWithErrors() is made to generate
    // again.
    valid_ = false;
}

// Lays the text out in the shared scratch without touching the vertices or the remembered text, so
// a following populateWithErrors() can still reuse its last result.
float TextGenerator::getPreferredWidth(std::string_view text, const TextGenerationSettings& settings) {
    layout(text, settings, *scratch_);
    int widest = 0;
    for (const auto& line : scratch_->lines) widest = std::max(widest, line.width);
    return static_cast<float>(widest);
}

float TextGenerator::getPreferredHeight(std::string_view text, const TextGenerationSettings& settings) {
    layout(text, settings, *scratch_);
    // This is 0 when there is no font or, without best fit, no positive font size; an empty text
    // otherwise has the height of one line.
    return scratch_->allHeight;
}

}  // namespace engine::ui
