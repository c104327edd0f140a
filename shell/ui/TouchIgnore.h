#pragma once

#include "engine/core/Behaviour.h"
#include "engine/ui/RaycastFilter.h"

// Makes this object and everything below it transparent to pointers: every graphic here and in
// the children misses the UI raycast, so touches reach what lies behind.
class TouchIgnore : public engine::Behaviour, public engine::ui::ICanvasRaycastFilter {
public:
    const char* typeName() const override { return "TouchIgnore"; }

    bool IsRaycastLocationValid(engine::Vec2 /*screenPoint*/, engine::Camera* /*eventCamera*/) const {
        return false;
    }
    bool isRaycastLocationValid(engine::Vec2 screenPoint, engine::Camera* eventCamera) const override {
        return IsRaycastLocationValid(screenPoint, eventCamera);
    }
};
