#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "engine/gfx/Font.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/TextGenerator.h"
#include "engine/ui/VertexHelper.h"

namespace engine {
class Material;
}

namespace engine::ui {

// A UI element that shows text laid out in its rectangle by a TextGenerator.
//
// Setting the text or any property that changes the mesh calls setVerticesDirty(); the mesh is
// rebuilt at the next canvas update (updateCanvases, which the compositor runs before it draws)
// by onPopulateMesh, and drawn exactly as that step left the vertices. A derived component
// overrides onPopulateMesh (calling the base to get the generated quads) and setVerticesDirty
// (calling the base first) to edit the text's mesh.
//
// Positions are local units with the origin at the rect transform's pivot, y up; glyphs are
// rasterised at fontSize × pixelsPerUnit pixels.
class Text : public Graphic {
public:
    Text();
    ~Text() override;
    const char* typeName() const override { return "Text"; }

    const std::string& text() const { return text_; }
    void setText(std::string text);
    // The font set, or the default UI font; null only when no font could be loaded at all.
    const FontPtr& font() const;
    void setFont(FontPtr font);
    int fontSize() const { return fontSize_; }
    void setFontSize(int size);
    FontStyle fontStyle() const { return fontStyle_; }
    void setFontStyle(FontStyle style);
    float lineSpacing() const { return lineSpacing_; }
    void setLineSpacing(float spacing);
    TextAnchor alignment() const { return alignment_; }
    void setAlignment(TextAnchor anchor);
    bool supportRichText() const { return richText_; }
    void setSupportRichText(bool on);
    HorizontalWrapMode horizontalOverflow() const { return horizontalOverflow_; }
    void setHorizontalOverflow(HorizontalWrapMode mode);
    VerticalWrapMode verticalOverflow() const { return verticalOverflow_; }
    void setVerticalOverflow(VerticalWrapMode mode);
    bool resizeTextForBestFit() const { return bestFit_; }
    void setResizeTextForBestFit(bool on);
    int resizeTextMinSize() const { return bestFitMin_; }
    void setResizeTextMinSize(int size);
    int resizeTextMaxSize() const { return bestFitMax_; }
    void setResizeTextMaxSize(int size);
    // Null: the UI's default material ("UI/Default").
    const std::shared_ptr<Material>& material() const { return material_; }
    void setMaterial(std::shared_ptr<Material> material);

    // The canvas's scale factor (1 without a canvas).
    float pixelsPerUnit() const;

    // The generator the mesh is built with, and one for measuring, so that measuring between
    // rebuilds leaves the mesh's records alone.
    TextGenerator& cachedTextGenerator() { return generator_; }
    TextGenerator& cachedTextGeneratorForLayout() { return layoutGenerator_; }
    // Settings for laying out in a box of `extents` units with this component's properties.
    TextGenerationSettings getGenerationSettings(Vec2 extents) const;

    // Size of the whole text at this component's settings, in units: unwrapped width, and height
    // when wrapped to the rectangle's width.
    virtual float preferredWidth();
    virtual float preferredHeight();

    // Marks the mesh for rebuilding at the next canvas update.
    void setVerticesDirty() override;
    bool verticesDirty() const { return dirty_; }
    // Rebuilds the mesh if it is dirty, the rectangle or scale changed since the last build, or a
    // glyph-atlas page it draws from was evicted; else marks those pages used in this frame.
    void rebuildIfDirty() override;
    // The mesh of the last build.
    const VertexHelper& mesh() const { return mesh_; }

    void draw(engine::GpuPainter& target, const Affine2& localToScreen) const override;

protected:
    // Fills `toFill` with the text's quads (the generator's vertices for the rectangle).
    virtual void onPopulateMesh(VertexHelper& toFill);
    // The same for another text with this component's settings, through cachedTextGenerator: for a
    // component that lays out a text derived from its own (markup replaced, say) without setting
    // it, which would notify again.
    void populateTextMesh(std::string_view text, VertexHelper& toFill);
    void onEnable() override;

private:
    // Calls f(first vertex, atlas page) for each quad of the mesh that draws something.
    template <class F>
    void forEachDrawnQuad(F&& f) const;

    std::string text_;
    mutable FontPtr font_;
    int fontSize_ = 14;
    FontStyle fontStyle_ = FontStyle::Normal;
    float lineSpacing_ = 1;
    TextAnchor alignment_ = TextAnchor::UpperLeft;
    bool richText_ = true;
    HorizontalWrapMode horizontalOverflow_ = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow_ = VerticalWrapMode::Truncate;
    bool bestFit_ = false;
    int bestFitMin_ = 10, bestFitMax_ = 40;
    std::shared_ptr<Material> material_;

    TextGenerator generator_;
    TextGenerator layoutGenerator_;
    VertexHelper mesh_;
    AtlasPageSet meshPages_;  // the glyph-atlas pages mesh_ draws from
    bool dirty_ = true;
    Rect builtRect_;
    float builtScale_ = 0;
};

}  // namespace engine::ui
