#pragma once

#include <string_view>
#include <vector>

#include "engine/core/Component.h"
#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"

namespace engine {

// Position, rotation and scale of a scene object, relative to its parent.
class Transform : public Component {
public:
    const char* typeName() const override { return "Transform"; }

    Vec3 localPosition() const { return localPosition_; }
    void setLocalPosition(Vec3 p) {
        localPosition_ = p;
        markMoved();
    }
    Quat localRotation() const { return localRotation_; }
    void setLocalRotation(Quat q) {
        localRotation_ = q;
        markMoved();
    }
    Vec3 localScale() const { return localScale_; }
    void setLocalScale(Vec3 s) {
        localScale_ = s;
        markMoved();
    }

    Vec3 position() const;
    void setPosition(Vec3 world);
    Quat rotation() const;
    void setRotation(Quat world);
    // World scale, exact without rotations and approximate with them.
    Vec3 lossyScale() const;

    Transform* parent() const { return parent_; }
    // Keeps the world pose when `worldPositionStays`, else keeps the local values.
    void setParent(Transform* parent, bool worldPositionStays = true);
    Transform* root();
    bool isChildOf(const Transform* ancestor) const;

    int childCount() const { return static_cast<int>(children_.size()); }
    Transform* child(int index) const;
    const std::vector<Transform*>& children() const { return children_; }
    int siblingIndex() const;
    void setSiblingIndex(int index);
    void setAsLastSibling() { setSiblingIndex(childCount()); }
    void setAsFirstSibling() { setSiblingIndex(0); }
    // A descendant by a relative path of names, "a/b/c"; nullptr when absent.
    Transform* find(std::string_view path) const;

    Vec3 transformPoint(Vec3 local) const;
    Vec3 inverseTransformPoint(Vec3 world) const;
    Vec3 transformDirection(Vec3 local) const;
    Vec3 inverseTransformDirection(Vec3 world) const;
    Vec3 transformVector(Vec3 local) const;

    // Local to world through every parent, exact for any mix of rotation and scale. Kept until
    // this transform or one above it moves, so unmoved objects cost nothing per frame.
    const Matrix4x4& localToWorldMatrix() const;
    Matrix4x4 worldToLocalMatrix() const { return localToWorldMatrix().inverse(); }

private:
    friend class GameObject;
    friend class World;
    void detachFromParent();
    // The kept world matrix of this transform and everything below it is out of date. A stale
    // transform has only stale descendants, so the walk stops at one already stale.
    void markMoved();

    Vec3 localPosition_;
    Quat localRotation_;
    Vec3 localScale_{1, 1, 1};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    mutable Matrix4x4 localToWorld_;
    mutable bool worldStale_ = true;
};

}  // namespace engine
