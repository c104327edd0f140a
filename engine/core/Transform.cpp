/*
 * Keeps each transform's local position, rotation and scale, and derives world values from them on
 * demand by going up the parent chain. Setters convert a world value into the parent's space,
 * store it as local and call markMoved, which makes the cached matrices below stale.
 * localToWorldMatrix rebuilds such a matrix at its next read, parents first. Reparenting edits
 * both sides of the link, parent_ and the parent's children_.
 */
#include "engine/core/Transform.h"

#include <algorithm>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/World.h"

namespace engine {

namespace {
// An axis with a zero divisor gives 0 instead of infinity or NaN: (6, 4, 5) by (2, 0, 5) is (3, 0,
// 1).
Vec3 divide(Vec3 a, Vec3 b) {
    auto safe = [](float x, float y) { return y != 0 ? x / y : 0.0f; };
    return {safe(a.x, b.x), safe(a.y, b.y), safe(a.z, b.z)};
}

// Matrix4x4::trs without its two full products, which only add zeros to these values: moved
// objects rebuild their matrix every frame.
Matrix4x4 composeTrs(Vec3 t, Quat q, Vec3 s) {
    Matrix4x4 r = Matrix4x4::rotate(q);
    const float scale[3] = {s.x, s.y, s.z};
    // Scaling the columns of the rotation equals multiplying by a scale matrix on its right, so
    // scale applies before rotation.
    for (int column = 0; column < 3; ++column)
        for (int row = 0; row < 3; ++row) r(row, column) *= scale[column];
    r(0, 3) = t.x;
    r(1, 3) = t.y;
    r(2, 3) = t.z;
    return r;
}
}  // namespace

Transform* Component::transform() const {
    return gameObject_ ? gameObject_->transform() : nullptr;
}

Vec3 Transform::transformPoint(Vec3 p) const {
    Vec3 inParent = localPosition_ + localRotation_.rotate(Vec3::scale(localScale_, p));
    return parent_ ? parent_->transformPoint(inParent) : inParent;
}

Vec3 Transform::inverseTransformPoint(Vec3 world) const {
    Vec3 inParent = parent_ ? parent_->inverseTransformPoint(world) : world;
    // Undoes transformPoint in reverse order: translation, then rotation, then scale. An axis
    // scaled to 0 cannot be recovered and comes back as 0.
    return divide(localRotation_.inverse().rotate(inParent - localPosition_), localScale_);
}

Vec3 Transform::transformVector(Vec3 v) const {
    Vec3 inParent = localRotation_.rotate(Vec3::scale(localScale_, v));
    return parent_ ? parent_->transformVector(inParent) : inParent;
}

Vec3 Transform::transformDirection(Vec3 d) const {
    return rotation().rotate(d);
}

Vec3 Transform::inverseTransformDirection(Vec3 d) const {
    return rotation().inverse().rotate(d);
}

const Matrix4x4& Transform::localToWorldMatrix() const {
    if (worldStale_) {
        Matrix4x4 local = composeTrs(localPosition_, localRotation_, localScale_);
        // The parent refreshes itself first, so a current matrix has only current ancestors.
        // markMoved relies on this when it stops at a stale transform.
        localToWorld_ = parent_ ? parent_->localToWorldMatrix() * local : local;
        worldStale_ = false;
    }
    return localToWorld_;
}

void Transform::markMoved() {
    if (worldStale_) return;
    worldStale_ = true;
    for (Transform* child : children_) child->markMoved();
}

Vec3 Transform::position() const {
    return parent_ ? parent_->transformPoint(localPosition_) : localPosition_;
}

void Transform::setPosition(Vec3 world) {
    localPosition_ = parent_ ? parent_->inverseTransformPoint(world) : world;
    markMoved();
}

Quat Transform::rotation() const {
    return parent_ ? parent_->rotation() * localRotation_ : localRotation_;
}

void Transform::setRotation(Quat world) {
    // World rotation is parent times local, so the parent's inverse goes on the left.
    localRotation_ = parent_ ? parent_->rotation().inverse() * world : world;
    markMoved();
}

Vec3 Transform::lossyScale() const {
    return parent_ ? Vec3::scale(parent_->lossyScale(), localScale_) : localScale_;
}

void Transform::setParent(Transform* parent, bool worldPositionStays) {
    // A parent from this transform's own subtree would close a loop, and every walk up the parents
    // would then never end.
    if (parent == parent_ || parent == this || (parent && parent->isChildOf(this))) return;
    // An object destroyed at once is out of the world: it must not come back in as a child,
    // nor take a living child with it when its memory goes.
    if (gameObject() && gameObject()->released_) return;
    if (parent && parent->gameObject() && parent->gameObject()->released_) {
        if (gameObject()) {
            gameObject()->world().log().error("Cannot set a destroyed object as parent of " +
                                              gameObject()->name());
        }
        return;
    }
    // Read before the old parent is unlinked, since all three depend on it.
    Vec3 pos = position();
    Quat rot = rotation();
    Vec3 scale = lossyScale();
    detachFromParent();
    parent_ = parent;
    if (parent_) parent_->children_.push_back(this);
    if (worldPositionStays) {
        setPosition(pos);
        setRotation(rot);
        // A world scale of 6 under a parent scaled by 2 becomes a local 3.
        localScale_ = parent_ ? divide(scale, parent_->lossyScale()) : scale;
    }
    // With no old parent and the local values kept, nothing before this has marked the matrix
    // stale.
    markMoved();
    if (gameObject()) gameObject()->hierarchyChanged();
}

void Transform::detachFromParent() {
    if (!parent_) return;
    auto& siblings = parent_->children_;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
    parent_ = nullptr;
    markMoved();
}

Transform* Transform::root() {
    Transform* t = this;
    while (t->parent_) t = t->parent_;
    return t;
}

// A transform counts as a child of itself, which setParent uses; a null ancestor gives false.
bool Transform::isChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor) return true;
    }
    return false;
}

Transform* Transform::child(int index) const {
    return index >= 0 && index < childCount() ? children_[index] : nullptr;
}

int Transform::siblingIndex() const {
    if (!parent_) return 0;
    auto& s = parent_->children_;
    return static_cast<int>(std::find(s.begin(), s.end(), this) - s.begin());
}

void Transform::setSiblingIndex(int index) {
    if (!parent_) return;
    auto& s = parent_->children_;
    s.erase(std::remove(s.begin(), s.end(), this), s.end());
    // The index counts places after this transform was taken out: in A, B, C, moving A to 2 gives
    // B, C, A, and 9 is clamped to the same 2.
    index = std::clamp(index, 0, static_cast<int>(s.size()));
    s.insert(s.begin() + index, this);
}

Transform* Transform::find(std::string_view path) const {
    const Transform* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
        // Empty parts are skipped, so "/a//b" means "a/b", and an empty path returns this
        // transform itself.
        if (part.empty()) continue;
        const Transform* next = nullptr;
        for (Transform* c : current->children_) {
            if (c->gameObject() && c->gameObject()->alive() && c->gameObject()->name() == part) {
                // The first living match in sibling order is final: a later sibling of the same
                // name is not tried if the rest of the path fails here.
                next = c;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
    }
    return const_cast<Transform*>(current);
}

}  // namespace engine
