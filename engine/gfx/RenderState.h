#pragma once

#include <cstdint>

namespace engine {

enum class BlendFactor {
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

// Always passes every fragment: the depth test is then off and depth writes, when on, still happen.
enum class CompareFunction { Never, Less, Equal, LessEqual, Greater, NotEqual, GreaterEqual, Always };

enum class CullMode { Off, Front, Back };

enum ColorWriteMask : uint8_t {
    ColorWriteR = 1,
    ColorWriteG = 2,
    ColorWriteB = 4,
    ColorWriteA = 8,
    ColorWriteAll = 15
};

// The fixed-function state a draw runs with; the device applies only what changed since the last draw.
// Alpha has factors of its own, so that blending onto an opaque target keeps it opaque.
struct RenderState {
    bool blend = false;
    BlendFactor srcBlend = BlendFactor::One;
    BlendFactor dstBlend = BlendFactor::Zero;
    BlendFactor srcBlendAlpha = BlendFactor::One;
    BlendFactor dstBlendAlpha = BlendFactor::Zero;
    CompareFunction depthTest = CompareFunction::LessEqual;
    bool depthWrite = true;
    CullMode cull = CullMode::Back;
    uint8_t colorMask = ColorWriteAll;

    bool operator==(const RenderState&) const = default;

    // Straight-alpha "source over" without depth: UI, sprites, overlays. Coverage adds up as
    // a = sa + da (1 - sa).
    static RenderState alphaBlended() {
        RenderState s;
        s.blend = true;
        s.srcBlend = BlendFactor::SrcAlpha;
        s.dstBlend = BlendFactor::OneMinusSrcAlpha;
        s.srcBlendAlpha = BlendFactor::One;
        s.dstBlendAlpha = BlendFactor::OneMinusSrcAlpha;
        s.depthTest = CompareFunction::Always;
        s.depthWrite = false;
        s.cull = CullMode::Off;
        return s;
    }
    // Full-screen copies: every pixel replaced, depth untouched.
    static RenderState opaqueCopy() {
        RenderState s;
        s.depthTest = CompareFunction::Always;
        s.depthWrite = false;
        s.cull = CullMode::Off;
        return s;
    }
};

}  // namespace engine
