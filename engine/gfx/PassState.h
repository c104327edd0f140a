/*
 * Plain value types for a pass's blend, depth, cull and colour-write settings, compared field by
 * field; the defaults describe an opaque draw that tests and writes depth.
 */
#pragma once

#include <cstdint>

namespace engine {

enum class BlendFactor : uint8_t {
    Zero,
    One,
    SrcColor,
    OneMinusSrcColor,
    SrcAlpha,
    OneMinusSrcAlpha,
    DstColor,
    OneMinusDstColor,
    DstAlpha,
    OneMinusDstAlpha,
};

enum class CompareFunction : uint8_t { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class CullMode : uint8_t { Off, Front, Back };

// The fixed-function state a shader pass declares.
struct PassState {
    bool blend = false;
    // One and Zero give source * 1 + destination * 0, which replaces the target's colour.
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor dstBlend = BlendFactor::Zero;
    CompareFunction depthTest = CompareFunction::LessEqual;
    bool depthWrite = true;
    CullMode cull = CullMode::Back;
    uint8_t colorMask = 0xF;  // bit 0 red, 1 green, 2 blue, 3 alpha

    bool operator==(const PassState&) const = default;
};

}  // namespace engine
