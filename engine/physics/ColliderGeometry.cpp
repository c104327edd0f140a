/*
 * Computes the world box of a collider shape, and the point of the shape nearest to a position, by
 * arithmetic on a ColliderShape alone. For closest points a sphere is a ball, and a capsule is a
 * ball slid along its segment to the spot nearest the position. Nothing is kept between calls.
 */
#include "engine/physics/ColliderGeometry.h"

#include <algorithm>
#include <cmath>

namespace engine {

Vec3 axisVector(int direction) {
    switch (direction) {
        case 0:
            return {1, 0, 0};
        case 2:
            return {0, 0, 1};
        default:
            return {0, 1, 0};
    }
}

namespace {

// Half-size along the world axes of a box with half extents `h` turned by `q`.
Vec3 turnedExtents(Quat q, Vec3 h) {
    // Each half edge is turned alone and the absolute parts are added: h (1, 2, 3) turned a
    // quarter about z gives (2, 1, 3).
    Vec3 ax = q.rotate({h.x, 0, 0}), ay = q.rotate({0, h.y, 0}), az = q.rotate({0, 0, h.z});
    return {std::fabs(ax.x) + std::fabs(ay.x) + std::fabs(az.x),
            std::fabs(ax.y) + std::fabs(ay.y) + std::fabs(az.y),
            std::fabs(ax.z) + std::fabs(ay.z) + std::fabs(az.z)};
}

Vec3 clampBox(Vec3 p, Vec3 h) {
    return {std::clamp(p.x, -h.x, h.x), std::clamp(p.y, -h.y, h.y), std::clamp(p.z, -h.z, h.z)};
}

// The point nearest to `p` on a ball of `radius` around `c`.
Vec3 onBall(Vec3 c, float radius, Vec3 p) {
    Vec3 d = p - c;
    float l = d.length();
    if (l <= radius) return p;
    // With a radius of zero or more the length is above zero here. At radius 2 and distance 5 the
    // offset shrinks by 0.4.
    return c + d * (radius / l);
}

}  // namespace

Bounds shapeBounds(const ColliderShape& shape) {
    switch (shape.kind) {
        case ColliderShape::Kind::Box:
            return {shape.position, turnedExtents(shape.rotation, shape.halfExtents)};
        case ColliderShape::Kind::Sphere:
            return {shape.position, {shape.radius, shape.radius, shape.radius}};
        case ColliderShape::Kind::Capsule: {
            // The segment ends at plus and minus tip, so one end is enough.
            Vec3 tip = shape.rotation.rotate(axisVector(shape.direction) * shape.halfSegment);
            float r = shape.radius;
            return {shape.position, {std::fabs(tip.x) + r, std::fabs(tip.y) + r, std::fabs(tip.z) + r}};
        }
    }
    return {shape.position, {}};
}

Vec3 shapeClosestPoint(const ColliderShape& shape, Vec3 position) {
    switch (shape.kind) {
        case ColliderShape::Kind::Box: {
            // Clamping works only along the box's own axes, hence the turn into its frame and
            // back.
            Vec3 local = shape.rotation.inverse().rotate(position - shape.position);
            return shape.position + shape.rotation.rotate(clampBox(local, shape.halfExtents));
        }
        case ColliderShape::Kind::Sphere:
            return onBall(shape.position, shape.radius, position);
        case ColliderShape::Kind::Capsule: {
            Vec3 axis = shape.rotation.rotate(axisVector(shape.direction));
            float t =
                std::clamp(Vec3::dot(position - shape.position, axis), -shape.halfSegment, shape.halfSegment);
            return onBall(shape.position + axis * t, shape.radius, position);
        }
    }
    return position;
}

}  // namespace engine
