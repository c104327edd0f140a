#pragma once

#include "engine/core/Math.h"

namespace engine {

// Color32::toColor by multiplication, for pixel loops (the division costs more than the blend).
[[gnu::always_inline]] inline Color toUnitColor(Color32 c) {
    constexpr float byteToUnit = 1.0f / 255.0f;
    return {c.r * byteToUnit, c.g * byteToUnit, c.b * byteToUnit, c.a * byteToUnit};
}

// Straight-alpha "source over", computed in floats and rounded once to 8 bits:
//   a   = sa + da (1 - sa)
//   rgb = (srgb sa + drgb da (1 - sa)) / a,   and transparent black when a = 0.
// An opaque source replaces the destination; a fully transparent one leaves it as it is.
[[gnu::always_inline]] inline Color32 blendSourceOver(Color32 dst, Color src) {
    if (src.a >= 1.0f) return Color32::from(src);
    if (!(src.a > 0.0f)) return dst;
    Color d = toUnitColor(dst);
    float keep = d.a * (1.0f - src.a);
    float a = src.a + keep;
    float norm = 1.0f / a;
    return Color32::from({(src.r * src.a + d.r * keep) * norm, (src.g * src.a + d.g * keep) * norm,
                          (src.b * src.a + d.b * keep) * norm, a});
}

}  // namespace engine
