#pragma once

#include "engine/core/Math.h"

namespace engine {

// A region of world space that knows its point nearest to a position. Components that are
// shapes (the colliders) derive from it beside their component base, so that code above
// core (a local volume's reach) can measure them without linking what simulates them.
class Shape {
public:
    // The point of the shape nearest to `position` (world space); a position inside the
    // shape is its own answer.
    virtual Vec3 closestPoint(Vec3 position) const = 0;

protected:
    ~Shape() = default;
};

}  // namespace engine
