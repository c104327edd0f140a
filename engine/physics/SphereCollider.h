#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A ball of `radius` around `center`.
class SphereCollider : public Collider {
public:
    const char* typeName() const override { return "SphereCollider"; }

    float radius() const { return radius_; }
    void setRadius(float radius);

    ColliderShape worldShape() const override;

private:
    float radius_ = 0.5f;
};

}  // namespace engine
