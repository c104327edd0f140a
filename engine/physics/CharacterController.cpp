#include "engine/physics/CharacterController.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "engine/core/Collision.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Transform.h"
#include "engine/core/World.h"
#include "engine/physics/ColliderGeometry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

namespace {
// Slides per pass: enough to run along a wall into a corner.
constexpr int kSlides = 4;
constexpr float kNoMove = 1e-5f;
}  // namespace

void CharacterController::setRadius(float radius) {
    if (!finiteSize(radius) || radius == radius_) return;
    radius_ = radius;
    changed();
}

void CharacterController::setHeight(float height) {
    if (!finiteSize(height) || height == height_) return;
    height_ = height;
    changed();
}

void CharacterController::setSlopeLimit(float degrees) {
    if (std::isfinite(degrees)) slopeLimit_ = std::clamp(degrees, 0.0f, 180.0f);
}

void CharacterController::setStepOffset(float offset) {
    if (finiteSize(offset)) stepOffset_ = offset;
}

void CharacterController::setSkinWidth(float width) {
    if (finiteSize(width)) skinWidth_ = std::max(width, 0.0001f);
}

ColliderShape CharacterController::worldShape() const {
    return capsuleShape(radius_, height_, 1);
}

uint8_t CharacterController::move(Vec3 motion) {
    if (!finite(motion) || !isActiveAndEnabled()) return CollisionFlags::None;
    PhysicsWorld& physics = PhysicsWorld::of(engine());
    const ColliderShape shape = worldShape();
    const Vec3 start = transform()->position();
    const Vec3 offset = shape.position - start;
    const float cosLimit = std::cos(slopeLimit_ * 3.14159265358979f / 180.0f);
    const float skin = skinWidth_;
    Vec3 pos = shape.position;
    uint8_t flags = CollisionFlags::None;
    // Each of the three slides below meets at most kSlides colliders; a move makes no heap blocks.
    std::array<ControllerColliderHit, size_t{3} * kSlides> hits;
    size_t hitCount = 0;

    // Moves the capsule centre by `delta`, sliding along what it meets; returns the distance gone.
    auto slide = [&](Vec3 delta, bool vertical) {
        float moved = 0;
        Vec3 remaining = delta;
        for (int i = 0; i < kSlides; ++i) {
            float len = remaining.length();
            if (len < kNoMove) break;
            Vec3 dir = remaining / len;
            auto hit = physics.sweep(*this, pos, pos + dir * (len + skin));
            if (!hit) {
                pos = pos + remaining;
                moved += len;
                break;
            }
            float travel = std::clamp(hit->fraction * (len + skin) - skin, 0.0f, len);
            pos = pos + dir * travel;
            moved += travel;
            float below = hit->point.y - (pos.y - shape.halfSegment);
            float above = hit->point.y - (pos.y + shape.halfSegment);
            flags |= below < 0   ? CollisionFlags::Below
                     : above > 0 ? CollisionFlags::Above
                                 : CollisionFlags::Sides;
            ControllerColliderHit record;
            record.controller = Ref<Component>(this);
            record.collider = Ref<Component>(hit->collider);
            record.gameObject = Ref<GameObject>(hit->collider->gameObject());
            record.point = hit->point;
            record.normal = hit->normal;
            record.moveDirection = dir;
            record.moveLength = travel;
            hits[hitCount++] = record;
            // Rising stops at a ceiling and falling on ground it can stand on; off an edge or a
            // slope too steep to stand on, it slides down and away.
            if (vertical && (delta.y > 0 || hit->normal.y >= cosLimit)) break;
            Vec3 n = hit->normal;
            // Too steep to walk up: slide along it as along a wall.
            if (!vertical && n.y > 0 && n.y < cosLimit) n = Vec3{n.x, 0, n.z}.normalized();
            Vec3 rest = remaining - dir * travel;
            remaining = rest - n * Vec3::dot(rest, n);
        }
        return moved;
    };

    Vec3 horizontal{motion.x, 0, motion.z};
    // A step up before the walk and down after it lets a grounded character climb a kerb.
    float climb = isGrounded() && horizontal.length() > kNoMove ? stepOffset_ : 0.0f;
    float rise = climb + std::max(0.0f, motion.y);
    float risen = rise > 0 ? slide({0, rise, 0}, true) : 0.0f;
    slide(horizontal, false);
    float fall = std::min(risen, climb) + std::max(0.0f, -motion.y);
    if (fall > 0) slide({0, -fall, 0}, true);

    transform()->setPosition(pos - offset);
    physics.controllerMoved(*this);
    float dt = engine().time().deltaTime();
    velocity_ = dt > 0 ? (transform()->position() - start) / dt : Vec3{};
    flags_ = flags;

    // The calls may destroy this controller: from here on only locals are used.
    World& world = engine().world();
    World::CallScope scope(world);
    Ref<GameObject> self(gameObject());
    for (size_t i = 0; i < hitCount; ++i) {
        const ControllerColliderHit& hit = hits[i];
        GameObject* go = self.get();
        if (!go) break;
        world.sendControllerHit(*go, hit);
    }
    return flags;
}

}  // namespace engine
