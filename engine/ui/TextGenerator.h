#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/GlyphAtlas.h"
#include "engine/ui/TextAnchor.h"
#include "engine/ui/UIVertex.h"

namespace engine::ui {

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

// How many vertices the generator emits (a "character" below is one UTF-16 code unit of the text):
// - Compact: four per drawn character (not inside a rich-text tag, not a space, line feed,
//   carriage return or tab) and four per <quad> placeholder; nothing for tags and that whitespace.
// - Full: four per character of the text, tags and whitespace included; characters that draw
//   nothing (tags, whitespace, the second unit of a surrogate pair, the rest of a <quad> tag after
//   its first unit, which carries the placeholder) get a degenerate quad at the pen position.
// In both, a character outside the Basic Multilingual Plane is two units: its glyph's quad and a
// degenerate one. Glyphs without pixels (other spaces) still get their quad, of zero size.
enum class VertexLayout { Compact, Full };

struct TextGenerationSettings {
    FontPtr font;       // null: the default UI font (DejaVu Sans)
    int fontSize = 14;  // in canvas units; 0 or less draws nothing
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;  // multiple of the font's line height
    TextAnchor textAnchor = TextAnchor::UpperLeft;
    bool richText = true;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10, resizeTextMaxSize = 40;
    // Pixels per canvas unit: glyphs are rasterised at fontSize × scaleFactor pixels and placed in
    // units, so text stays sharp on a scaled canvas.
    float scaleFactor = 1;
    Vec2 pivot{0.5f, 0.5f};  // of the box: vertex positions are relative to it
    Vec2 generationExtents;  // the box's size in units; a zero width never wraps
    Color color = Color::white();
    // Unset: the build's choice, defaultVertexLayout().
    std::optional<VertexLayout> vertexLayout;
};

struct UILineInfo {
    int startCharIdx = 0;  // UTF-16 unit index in the text of the line's first character
    float height = 0;      // line height in units (the tallest size on the line, times line spacing)
    float topY = 0;        // y of the line's top edge, in the vertices' space
    float leading = 0;     // spacing above the line beyond the font's own line gap
};

struct UICharInfo {
    Vec2 cursorPos;       // pen position before the character: x, and the top of its line as y
    float charWidth = 0;  // advance in units; 0 for tags and the second unit of a pair
};

// Lays out UTF-8 text in a box with a FreeType font and produces its UI vertices.
//
// Indices count UTF-16 code units of the text as given (markup included): a character outside the
// Basic Multilingual Plane counts two. Malformed UTF-8 shows as U+FFFD (one unit per bad byte).
//
// Rich text (when on): <b>…</b>, <i>…</i>, <color=#RRGGBB>, <color=#RRGGBBAA> or <color=name>…
// </color>, <size=N>…</size> (N in units, at most 4 × the font size, or with best fit 4 × the
// larger of it and the best-fit maximum), <material=N>…</material> (accepted, drawn with the
// component's material), and <quad …/> with attributes size=N (height in units, default the font
// size), width=W (width as a multiple of the height, default 1; a trailing % means percent),
// x, y, w, h (accepted and ignored: the image is drawn by someone else), which reserves an empty
// quad on the baseline. A tag that does not parse, an unknown tag, and a closing tag that does not
// close the innermost open one of its kind are shown as text.
//
// Wrapping breaks after spaces and before and after wide characters (CJK, fullwidth forms, emoji;
// engine::isWide); a word longer than the line is broken anywhere. Truncate drops the lines that do
// not fit the box's height (a box of zero height has no limit). Best fit picks the largest size in
// min..max whose text fits the box (the smallest when none fits); sizes set by <size> tags stay as
// they are.
//
// Glyphs of every generator of an engine share its atlas (glyphAtlas()); uv1.x of a vertex is its
// page. Vertices stay valid while the atlas keeps those pages (populateWithErrors generates again
// when one was evicted). The fonts drawn stay loaded for the life of the process, since atlases
// refer to their glyphs.
class TextGenerator {
public:
    // Full when the build sets SHELL_TEXT_FULL_VERTEX_LAYOUT, else compact.
    static VertexLayout defaultVertexLayout();
    // DejaVu Sans; null (logged once) when it cannot be found.
    static const FontPtr& defaultFont();
    // The current engine's atlas; without an engine (a tool or test that only lays text out), one
    // of this generator's own.
    GlyphAtlas& glyphAtlas();

    TextGenerator();
    ~TextGenerator();
    TextGenerator(const TextGenerator&) = delete;
    TextGenerator& operator=(const TextGenerator&) = delete;

    // Generates the vertices, lines and characters; nothing is kept from an earlier call.
    void populate(std::string_view text, const TextGenerationSettings& settings);
    // populate() unless the text and settings are those of the last call and the atlas still
    // holds the pages its vertices draw from.
    bool populateWithErrors(std::string_view text, const TextGenerationSettings& settings);
    void invalidate();

    // Size of the laid-out text in pixels (units × scaleFactor): the widest line, and the lines'
    // total height. Wrapping and best fit apply as the settings say.
    float getPreferredWidth(std::string_view text, const TextGenerationSettings& settings);
    float getPreferredHeight(std::string_view text, const TextGenerationSettings& settings);

    const std::vector<UIVertex>& verts() const { return verts_; }
    // One per UTF-16 unit of the text up to the end of the last line kept.
    const std::vector<UICharInfo>& characters() const { return characters_; }
    const std::vector<UILineInfo>& lines() const { return lines_; }
    int vertexCount() const { return static_cast<int>(verts_.size()); }
    int characterCount() const { return static_cast<int>(characters_.size()); }
    int lineCount() const { return static_cast<int>(lines_.size()); }
    // Bounds of the laid-out text in the vertices' space.
    Rect rectExtents() const { return rectExtents_; }
    // The size best fit chose (the font size when best fit is off).
    int fontSizeUsedForBestFit() const { return fontSizeUsed_; }
    VertexLayout vertexLayout() const { return layoutUsed_; }

private:
    struct Layout;
    struct LayoutPass;
    void layout(std::string_view text, const TextGenerationSettings& settings, Layout& out);
    void emit(const TextGenerationSettings& settings, const Layout& layout);

    std::vector<UIVertex> verts_;
    std::vector<UICharInfo> characters_;
    std::vector<UILineInfo> lines_;
    Rect rectExtents_;
    int fontSizeUsed_ = 0;
    VertexLayout layoutUsed_ = VertexLayout::Compact;
    bool valid_ = false;
    std::unique_ptr<Layout> scratch_;  // kept, so that generating again reuses its memory
    std::unique_ptr<GlyphAtlas> ownAtlas_;
    AtlasPageSet placedPages_;  // of verts_
    std::string lastText_;
    TextGenerationSettings lastSettings_;
};

}  // namespace engine::ui
