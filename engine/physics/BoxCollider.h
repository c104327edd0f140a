#pragma once

#include "engine/physics/Collider.h"

namespace engine {

// A box of `size`, centred at `center`, aligned with its object's axes.
class BoxCollider : public Collider {
public:
    const char* typeName() const override { return "BoxCollider"; }

    Vec3 size() const { return size_; }
    void setSize(Vec3 size);

    ColliderShape worldShape() const override;

private:
    Vec3 size_{1, 1, 1};
};

}  // namespace engine
