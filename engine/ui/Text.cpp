/*
 * Turns a string and its style into glyph quads, keeps them as a mesh and paints them from
 * glyph-atlas pages. Setters only mark the mesh dirty; rebuildIfDirty does the layout later, so
 * several changes cost one rebuild, and draw paints whatever mesh is there without building
 * anything. The mesh and the set of atlas pages it uses belong together: both are renewed in one
 * rebuild, and draw relies on the set to know whether the stored texture coordinates still hold.
 * Measuring goes through a second generator.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Engine.h"
#include "engine/core/RectTransform.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/gfx/Material.h"
#include "engine/ui/Canvas.h"

namespace engine::ui {

Text::Text() = default;
Text::~Text() = default;

void Text::setText(std::string text) {
    if (text == text_) return;
    text_ = std::move(text);
    setVerticesDirty();
}

const FontPtr& Text::font() const {
    // Fetched on first use and then kept; while no default can be loaded, each call tries again.
    // Setting a null font leads back here too.
    if (!font_) font_ = TextGenerator::defaultFont();
    return font_;
}

void Text::setFont(FontPtr font) {
    if (font == font_) return;
    font_ = std::move(font);
    setVerticesDirty();
}

// Each setter ignores an equal value, so assigning the same property every frame causes no
// rebuild. Values are stored without a range check.
#define TEXT_SETTER(name, field, type) \
    void Text::name(type value) {      \
        if (value == (field)) return;  \
        (field) = value;               \
        setVerticesDirty();            \
    }
TEXT_SETTER(setFontSize, fontSize_, int)
TEXT_SETTER(setFontStyle, fontStyle_, FontStyle)
TEXT_SETTER(setAlignment, alignment_, TextAnchor)
TEXT_SETTER(setSupportRichText, richText_, bool)
TEXT_SETTER(setHorizontalOverflow, horizontalOverflow_, HorizontalWrapMode)
TEXT_SETTER(setVerticalOverflow, verticalOverflow_, VerticalWrapMode)
TEXT_SETTER(setResizeTextForBestFit, bestFit_, bool)
TEXT_SETTER(setResizeTextMinSize, bestFitMin_, int)
TEXT_SETTER(setResizeTextMaxSize, bestFitMax_, int)
#undef TEXT_SETTER

void Text::setLineSpacing(float spacing) {
    // NaN never equals itself, so the comparison alone would let it in and mark the mesh dirty on
    // each call.
    if (!std::isfinite(spacing) || spacing == lineSpacing_) return;
    lineSpacing_ = spacing;
    setVerticesDirty();
}

void Text::setMaterial(std::shared_ptr<Material> material) {
    if (material == material_) return;
    material_ = std::move(material);
    setVerticesDirty();
}

float Text::pixelsPerUnit() const {
    const Canvas* c = canvas();
    if (!c) return 1;
    // The root canvas decides the scale, even when the text sits on a nested one.
    return c->rootCanvas()->scaleFactor();
}

TextGenerationSettings Text::getGenerationSettings(Vec2 extents) const {
    TextGenerationSettings s;
    s.font = font();
    s.fontSize = fontSize_;
    s.fontStyle = fontStyle_;
    s.lineSpacing = lineSpacing_;
    s.textAnchor = alignment_;
    s.richText = richText_;
    s.horizontalOverflow = horizontalOverflow_;
    s.verticalOverflow = verticalOverflow_;
    s.resizeTextForBestFit = bestFit_;
    s.resizeTextMinSize = bestFitMin_;
    s.resizeTextMaxSize = bestFitMax_;
    s.scaleFactor = pixelsPerUnit();
    if (RectTransform* rt = rectTransform()) s.pivot = rt->pivot();
    s.generationExtents = extents;
    // The colour travels into the vertices, and draw reads it only from there, so a new colour
    // shows after a rebuild.
    s.color = color();
    return s;
}

float Text::preferredWidth() {
    TextGenerationSettings s = getGenerationSettings({0, 0});
    // The generator measures at the canvas scale; dividing brings the size back to units, so 300
    // at a scale of 2 is 150.
    return layoutGenerator_.getPreferredWidth(text_, s) / pixelsPerUnit();
}

float Text::preferredHeight() {
    RectTransform* rt = rectTransform();
    // The width is passed because wrapping decides the number of lines; the height is what is
    // being asked for.
    TextGenerationSettings s = getGenerationSettings({rt ? rt->rect().width : 0, 0});
    return layoutGenerator_.getPreferredHeight(text_, s) / pixelsPerUnit();
}

void Text::setVerticesDirty() {
    dirty_ = true;
}

void Text::onEnable() {
    setVerticesDirty();
}

template <class F>
void Text::forEachDrawnQuad(F&& f) const {
    const std::vector<UIVertex>& verts = mesh_.vertices();
    // Each four vertices form a quad, and an incomplete group at the end is skipped: 10 vertices
    // give 2 quads.
    for (size_t q = 0; q + 4 <= verts.size(); q += 4) {
        const UIVertex* v = &verts[q];
        bool collapsed = v[0].position == v[1].position && v[0].position == v[2].position &&
                         v[0].position == v[3].position;
        bool clear = v[0].color.a == 0 && v[1].color.a == 0 && v[2].color.a == 0 && v[3].color.a == 0;
        if (collapsed || clear) continue;
        // The first vertex carries the page number for the whole quad in uv1.x. Negative or
        // non-finite values fall back to page 0, and the cap keeps the conversion to int in range.
        float pageValue = v[0].uv1.x;
        f(v, pageValue >= 0 && std::isfinite(pageValue) ? static_cast<int>(std::min(pageValue, 1e9f)) : 0);
    }
}

void Text::rebuildIfDirty() {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    float scale = pixelsPerUnit();
    GlyphAtlas& atlas = engine().services().get<GlyphAtlas>();
    // The rectangle and scale are compared here because they can change without any setter of this
    // class being called.
    if (!dirty_ && r == builtRect_ && scale == builtScale_ && meshPages_.current(atlas)) {
        meshPages_.touch(atlas);
        return;
    }
    // Cleared before the mesh is filled, so an onPopulateMesh override that marks the text dirty
    // again gets another rebuild at the next update.
    dirty_ = false;
    builtRect_ = r;
    builtScale_ = scale;
    mesh_.clear();
    onPopulateMesh(mesh_);
    meshPages_.clear();
    int lastPage = -1;
    // Pages are collected from the finished mesh, so quads an override added or hid are accounted
    // for. Only repeats in a row are dropped: pages 0, 0, 1, 0 are added as 0, 1, 0.
    forEachDrawnQuad([&](const UIVertex*, int page) {
        if (page != lastPage) meshPages_.add(atlas, page);
        lastPage = page;
    });
}

void Text::onPopulateMesh(VertexHelper& toFill) {
    populateTextMesh(text_, toFill);
}

void Text::populateTextMesh(std::string_view text, VertexHelper& toFill) {
    RectTransform* rt = rectTransform();
    Rect r = rt ? rt->rect() : Rect{};
    generator_.populateWithErrors(text, getGenerationSettings({r.width, r.height}));
    toFill.assign(generator_.verts());
}

void Text::draw(engine::GpuPainter& target, const Affine2& localToScreen) const {
    GlyphAtlas& atlas = engine().services().get<GlyphAtlas>();
    // A mesh whose pages were evicted since it was built would show other glyphs: it waits for
    // its rebuild at the next canvas update.
    if (!meshPages_.current(atlas)) return;
    // Glyphs come in runs from one page, and of one colour.
    int lastPage = -1;
    const Texture* texture = nullptr;
    // Starting from the first vertex's colour, the conversion to Color is repeated only where the
    // colour changes, so text of one colour converts once.
    Color32 lastColor = mesh_.vertices().empty() ? Color32{} : mesh_.vertices().front().color;
    Color color = lastColor.toColor();
    GpuPainter::QuadCorners quad;
    forEachDrawnQuad([&](const UIVertex* v, int page) {
        if (page != lastPage) {
            texture = atlas.page(page).get();
            lastPage = page;
        }
        // Quads whose page has no texture are left out; the others still draw.
        if (!texture) return;
        for (int k = 0; k < 4; ++k) {
            // Each corner is transformed on its own, so turned or skewed text keeps its shape.
            quad.position[k] = localToScreen.apply({v[k].position.x, v[k].position.y});
            quad.uv[k] = v[k].uv0;
            if (!(v[k].color == lastColor)) {
                lastColor = v[k].color;
                color = lastColor.toColor();
            }
            quad.color[k] = color;
        }
        target.drawQuad(*texture, quad);
    });
}

}  // namespace engine::ui
