#pragma once

#include <cstdint>

#include "engine/physics/Collider.h"

namespace engine {

// Which sides a move touched something on, as bits.
struct CollisionFlags {
    static constexpr uint8_t None = 0, Sides = 1, Above = 2, Below = 4;
};

// An upright capsule moved only by move(): it slides along what it runs into, climbs steps up
// to `stepOffset` and slopes up to `slopeLimit` degrees, and tells the behaviours of its object
// of every collider it hits while moving (onControllerColliderHit, during move()). Its moves
// never push rigidbodies and nothing pushes it; it overlaps triggers (their calls come at the
// physics step), and it makes no collision calls.
class CharacterController : public Collider {
public:
    const char* typeName() const override { return "CharacterController"; }

    float radius() const { return radius_; }
    void setRadius(float radius);
    float height() const { return height_; }
    void setHeight(float height);
    float slopeLimit() const { return slopeLimit_; }
    void setSlopeLimit(float degrees);
    float stepOffset() const { return stepOffset_; }
    void setStepOffset(float offset);
    float skinWidth() const { return skinWidth_; }
    void setSkinWidth(float width);

    // Moves by `motion` (world units) as far as the world lets it; returns the sides touched.
    // Does nothing (and returns none) while disabled or for a motion that is not finite.
    uint8_t move(Vec3 motion);
    // Whether the last move touched ground below.
    bool isGrounded() const { return (flags_ & CollisionFlags::Below) != 0; }
    uint8_t collisionFlags() const { return flags_; }
    // How fast the last move went, per second of the step it happened in.
    Vec3 velocity() const { return velocity_; }

    ColliderShape worldShape() const override;

private:
    float radius_ = 0.5f;
    float height_ = 2.0f;
    float slopeLimit_ = 45;
    float stepOffset_ = 0.3f;
    float skinWidth_ = 0.08f;
    uint8_t flags_ = CollisionFlags::None;
    Vec3 velocity_;
};

}  // namespace engine
