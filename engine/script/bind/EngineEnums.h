/*
 * Gives the lowest and highest enumerator a script may pass for engine enums, and two integer
 * types limited in the same way. The bindings take the enum or the InRange type as a parameter, so
 * the limit is applied while arguments are read and the bound functions need no check of their
 * own. Both ends are included. A specialization must be visible before the enum is first used in a
 * binding, so binding files include this header at the top.
 */
#pragma once

// The values scripts may pass for the engine's enums; anything else raises the
// argument error.
#include "engine/core/FileStream.h"
#include "engine/core/Screen.h"
#include "engine/gfx/Texture.h"
#include "engine/script/Stack.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/PointerEventData.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/TextGenerator.h"

namespace engine::script {

// Only the two ends are named, so the enumerators between them must run without gaps. One added
// past the last is refused to scripts until the end here is moved.
template <>
struct EnumRange<FilterMode> {
    static constexpr FilterMode first = FilterMode::Point, last = FilterMode::Trilinear;
};
template <>
struct EnumRange<WrapMode> {
    static constexpr WrapMode first = WrapMode::Clamp, last = WrapMode::Repeat;
};
template <>
struct EnumRange<ScreenOrientation> {
    static constexpr ScreenOrientation first = ScreenOrientation::Portrait,
                                       last = ScreenOrientation::AutoRotation;
};
// Nested enums need their full name, since the specialization sits in engine::script and not in
// engine::ui.
template <>
struct EnumRange<ui::CanvasScaler::ScaleMode> {
    static constexpr ui::CanvasScaler::ScaleMode first = ui::CanvasScaler::ScaleMode::ConstantPixelSize,
                                                 last = ui::CanvasScaler::ScaleMode::ScaleWithScreenSize;
};

template <>
struct EnumRange<ui::ScrollRect::MovementType> {
    static constexpr ui::ScrollRect::MovementType first = ui::ScrollRect::MovementType::Unrestricted,
                                                  last = ui::ScrollRect::MovementType::Clamped;
};
template <>
struct EnumRange<ui::PointerEventData::InputButton> {
    static constexpr ui::PointerEventData::InputButton first = ui::PointerEventData::InputButton::Left,
                                                       last = ui::PointerEventData::InputButton::Middle;
};
template <>
struct EnumRange<ui::TextAnchor> {
    static constexpr ui::TextAnchor first = ui::TextAnchor::UpperLeft, last = ui::TextAnchor::LowerRight;
};
template <>
struct EnumRange<ui::FontStyle> {
    static constexpr ui::FontStyle first = ui::FontStyle::Normal, last = ui::FontStyle::BoldAndItalic;
};
template <>
struct EnumRange<ui::HorizontalWrapMode> {
    static constexpr ui::HorizontalWrapMode first = ui::HorizontalWrapMode::Wrap,
                                            last = ui::HorizontalWrapMode::Overflow;
};
template <>
struct EnumRange<ui::VerticalWrapMode> {
    static constexpr ui::VerticalWrapMode first = ui::VerticalWrapMode::Truncate,
                                          last = ui::VerticalWrapMode::Overflow;
};

// Limits the open mode a script may name to the span from Read to Create.
template <>
struct EnumRange<FileMode> {
    static constexpr FileMode first = FileMode::Read, last = FileMode::Create;
};

// Layers are bits of a 32-bit culling mask.
using Layer = InRange<int, 0, 31>;
// Screen sizes, in pixels, that a window or a render target can have.
using PixelSize = InRange<int, 1, 16384>;

}  // namespace engine::script
