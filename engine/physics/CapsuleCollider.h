#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A capsule of total `height` (end to end, caps included) and `radius` around `center`,
// lying along its object's axis `direction` (0 x, 1 y, 2 z). A height below twice the
// radius makes a ball.
class CapsuleCollider : public Collider {
public:
    const char* typeName() const override { return "CapsuleCollider"; }

    float radius() const { return radius_; }
    void setRadius(float radius);
    float height() const { return height_; }
    void setHeight(float height);
    int direction() const { return direction_; }
    // Values outside 0..2 are ignored.
    void setDirection(int direction);

    ColliderShape worldShape() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    int direction_ = 1;
};

}  // namespace engine
