// The UI toolkit, under Engine.UI.
#include "engine/core/RectTransform.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"
#include "engine/script/bind/EngineEnums.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Graphic.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace engine::script {

// Exposes canvases, their scaler and the drawable elements of the UI toolkit to scripts. Graphic
// comes before Image and Text, which take their color, raycast setting and canvas access from it.
// Changes go through the C++ setters and not straight into fields, so each setter's own work also
// happens for script writes. Enum properties read as plain numbers and are written through typed
// enum parameters. The using directive brings in the toolkit's class names for this function only.
void registerUiClasses(ScriptState& state) {
    using namespace engine::ui;
    // Whether a canvas is the root can only be read; no setter for it is offered.
    state.beginClass<Canvas>("Engine.UI.Canvas")
        .base<Behaviour>()
        .property<&Canvas::sortingOrder, &Canvas::setSortingOrder>("sortingOrder")
        .property<&Canvas::scaleFactor, &Canvas::setScaleFactor>("scaleFactor")
        .readonly<&Canvas::isRootCanvas>("isRootCanvas")
        .end();

    // The scale mode crosses as a number, and no named constants for it are added here, so scripts
    // have to know the values. This scaleFactor belongs to the scaler and is set through its own
    // setter, separate from the property of the same name on Canvas.
    state.beginClass<CanvasScaler>("Engine.UI.CanvasScaler")
        .base<Behaviour>()
        .property<[](const CanvasScaler& s) { return static_cast<int>(s.uiScaleMode()); },
                  [](CanvasScaler& s, CanvasScaler::ScaleMode m) { s.setUiScaleMode(m); }>("uiScaleMode")
        .property<&CanvasScaler::scaleFactor, &CanvasScaler::setScaleFactor>("scaleFactor")
        .property<&CanvasScaler::referenceResolution, &CanvasScaler::setReferenceResolution>(
            "referenceResolution")
        .property<&CanvasScaler::matchWidthOrHeight, &CanvasScaler::setMatchWidthOrHeight>(
            "matchWidthOrHeight")
        .end();

    // A color or raycast property added here reaches both Image and Text. The rect transform and
    // canvas are exposed for reading only, so a script cannot point a graphic at another canvas
    // through them.
    state.beginClass<Graphic>("Engine.UI.Graphic")
        .base<Behaviour>()
        .property<&Graphic::color, &Graphic::setColor>("color")
        .property<&Graphic::raycastTarget, &Graphic::setRaycastTarget>("raycastTarget")
        .readonly<&Graphic::rectTransform>("rectTransform")
        .readonly<&Graphic::canvas>("canvas")
        .end();

    // Assigning a sprite calls setSprite alone; a script that wants the image resized to it calls
    // SetNativeSize separately.
    state.beginClass<Image>("Engine.UI.Image")
        .base<Graphic>()
        .property<&Image::sprite, &Image::setSprite>("sprite")
        .property<&Image::preserveAspect, &Image::setPreserveAspect>("preserveAspect")
        .method<&Image::setNativeSize>("SetNativeSize")
        .end();

    // Enums travel as their numbers, in declaration order (alignment 0 = UpperLeft … 8 = LowerRight).
    state.beginClass<Text>("Engine.UI.Text")
        .base<Graphic>()
        .property<&Text::text, [](Text& t, std::string s) { t.setText(std::move(s)); }>("text")
        .property<&Text::fontSize, &Text::setFontSize>("fontSize")
        .property<[](const Text& t) { return static_cast<int>(t.fontStyle()); },
                  [](Text& t, FontStyle s) { t.setFontStyle(s); }>("fontStyle")
        .property<&Text::lineSpacing, &Text::setLineSpacing>("lineSpacing")
        .property<[](const Text& t) { return static_cast<int>(t.alignment()); },
                  [](Text& t, TextAnchor a) { t.setAlignment(a); }>("alignment")
        .property<&Text::supportRichText, &Text::setSupportRichText>("supportRichText")
        .property<[](const Text& t) { return static_cast<int>(t.horizontalOverflow()); },
                  [](Text& t, HorizontalWrapMode m) { t.setHorizontalOverflow(m); }>("horizontalOverflow")
        .property<[](const Text& t) { return static_cast<int>(t.verticalOverflow()); },
                  [](Text& t, VerticalWrapMode m) { t.setVerticalOverflow(m); }>("verticalOverflow")
        .property<&Text::resizeTextForBestFit, &Text::setResizeTextForBestFit>("resizeTextForBestFit")
        .property<&Text::resizeTextMinSize, &Text::setResizeTextMinSize>("resizeTextMinSize")
        .property<&Text::resizeTextMaxSize, &Text::setResizeTextMaxSize>("resizeTextMaxSize")
        .readonly<[](Text& t) { return t.preferredWidth(); }>("preferredWidth")
        .readonly<[](Text& t) { return t.preferredHeight(); }>("preferredHeight")
        .readonly<&Text::pixelsPerUnit>("pixelsPerUnit")
        .method<[](Text& t) { t.setVerticesDirty(); }>("SetVerticesDirty")
        .end();
}

}  // namespace engine::script
