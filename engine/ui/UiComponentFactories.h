#pragma once

#include <functional>
#include <string>

#include "engine/gfx/Font.h"
#include "engine/gfx/Sprite.h"

namespace engine {
class ComponentFactoryRegistry;
}

namespace engine::ui {

// Finds a sprite by the name a template gives; nullptr when there is none.
using SpriteResolver = std::function<SpritePtr(const std::string& name)>;
// Finds a font by the name a template gives; nullptr when there is none.
using FontResolver = std::function<FontPtr(const std::string& name)>;

// Registers the UI components that object templates may name, with their fields:
//
//   "Canvas":       "sortingOrder": int
//   "CanvasScaler": "uiScaleMode": "ConstantPixelSize" | "ScaleWithScreenSize",
//                   "scaleFactor": number > 0, "referenceResolution": [w, h] (positive),
//                   "screenMatchMode": "MatchWidthOrHeight" | "Expand" | "Shrink",
//                   "matchWidthOrHeight": number in [0, 1]
//   "Image":        "color": [r, g, b] or [r, g, b, a], "sprite": name, "preserveAspect": bool,
//                   "raycastTarget": bool
//   "GuiLabel":     "text": string, "rect": [x, y, w, h] in GUI pixels, "fontSize": int,
//                   "color": [r, g, b] or [r, g, b, a]
//   "Text":         "text": string, "font": name, "fontSize": int, "fontStyle": "Normal" | "Bold" |
//                   "Italic" | "BoldAndItalic", "lineSpacing": number, "alignment": "UpperLeft" |
//                   "UpperCenter" | ... | "LowerRight", "supportRichText": bool,
//                   "horizontalOverflow": "Wrap" | "Overflow", "verticalOverflow": "Truncate" | "Overflow",
//                   "resizeTextForBestFit": bool, "resizeTextMinSize": int, "resizeTextMaxSize": int,
//                   "color": [r, g, b] or [r, g, b, a], "raycastTarget": bool
//   and for each of them "enabled": bool.
//
// Every field is optional; all but "GuiLabel" need a node with a rect transform. An empty sprite name
// leaves the image without a sprite (code sets one later); any other name goes to `sprites`, and a
// name that does not resolve, or that comes with no resolver, is an error. Fonts resolve the same
// way through `fonts`; without "font" a text uses the default UI font. Unknown fields and
// values of the wrong kind are refused with a message that names the field.
void registerUiComponents(ComponentFactoryRegistry& registry, SpriteResolver sprites = {},
                          FontResolver fonts = {});

}  // namespace engine::ui
