#pragma once

#include "engine/ui/Graphic.h"

// A rectangle that takes pointer events and draws nothing: a hit area.
class ClickArea : public engine::ui::Graphic {
public:
    const char* typeName() const override { return "ClickArea"; }
    void draw(engine::GpuPainter& /*target*/, const engine::Affine2& /*localToScreen*/) const override {}
};
