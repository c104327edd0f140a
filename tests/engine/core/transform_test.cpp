/*
 * Builds small object trees and compares the poses, matrices, lookups and UI rectangles they
 * report with values worked out by hand or reached by a second route. Tests set local values on
 * parents and children and then read world values, so a wrong order of scale, rotation and
 * translation shows up as a wrong number. The matrix tests reuse the same objects over several
 * changes, so a world matrix kept from an earlier read must not survive a later change.
 */
#include <gtest/gtest.h>

#include <functional>

#include "CoreFixture.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"

namespace engine::test {
namespace {

// The tolerance is absolute and per component, enough to absorb the rounding of a rotation by 90
// degrees.
void expectNear(Vec3 a, Vec3 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
    EXPECT_NEAR(a.z, b.z, 1e-4f);
}

TEST_F(CoreTest, WorldPoseComposesThroughParents) {
    Transform* p = GameObject::create("p")->transform();
    Transform* c = GameObject::create("c", p)->transform();
    p->setLocalPosition({10, 0, 0});
    p->setLocalRotation(Quat::angleAxis(90, {0, 0, 1}));
    p->setLocalScale({2, 2, 2});
    c->setLocalPosition({1, 0, 0});
    // The parent applies scale, then rotation, then translation: (1, 0, 0) grows to (2, 0, 0),
    // turns to (0, 2, 0) and moves to (10, 2, 0).
    expectNear(c->position(), {10, 2, 0});
    expectNear(c->lossyScale(), {2, 2, 2});
    expectNear(c->inverseTransformPoint(c->position()), {0, 0, 0});
    // Directions are rotated but not scaled or moved, so the result has length 1 although the
    // parent's scale is 2.
    expectNear(p->transformDirection({1, 0, 0}), {0, 1, 0});
    expectNear(p->inverseTransformDirection({0, 1, 0}), {1, 0, 0});
    expectNear(p->transformPoint({1, 1, 0}), {8, 2, 0});

    // A world position is stored through the inverse of the parent's pose: here the local position
    // must become (0, 5, 0), which scales to (0, 10, 0), turns to (-10, 0, 0) and lands on the
    // origin.
    c->setPosition({0, 0, 0});
    expectNear(c->position(), {0, 0, 0});
}

TEST_F(CoreTest, ReparentingKeepsOrDropsTheWorldPose) {
    Transform* p = GameObject::create("p")->transform();
    p->setLocalPosition({5, 5, 0});
    p->setLocalScale({2, 2, 2});
    Transform* a = GameObject::create("a")->transform();
    a->setLocalPosition({1, 1, 0});
    // Keeping the world pose rewrites the local one: position (1 - 5) / 2 = -2 on x and y, scale 1
    // / 2.
    a->setParent(p, true);
    expectNear(a->position(), {1, 1, 0});
    expectNear(a->lossyScale(), {1, 1, 1});

    Transform* b = GameObject::create("b")->transform();
    b->setLocalPosition({1, 1, 0});
    b->setParent(p, false);
    expectNear(b->localPosition(), {1, 1, 0});
    // The local position is kept, so the parent now acts on it: 5 + 2 * 1 = 7.
    expectNear(b->position(), {7, 7, 0});

    a->setParent(b);  // fine
    p->setParent(a);  // a cycle: refused
    // The chain is already p, b, a from the top, so p must stay a root.
    EXPECT_EQ(p->parent(), nullptr);
}

// The kept world matrix follows every change to the object or to any object above it.
TEST_F(CoreTest, WorldMatrixFollowsMovesAboveAndBelow) {
    Transform* grand = GameObject::create("grand")->transform();
    Transform* p = GameObject::create("p", grand)->transform();
    Transform* c = GameObject::create("c", p)->transform();
    Transform* other = GameObject::create("other")->transform();
    // Far from the other objects, so that moving the child under it visibly changes the child's
    // world matrix.
    other->setLocalPosition({0, 100, 0});
    c->setLocalPosition({1, 0, 0});
    struct Step {
        const char* name;
        std::function<void()> change;
    };
    // The steps run in order on one tree, each starting from the pose the last one left.
    const Step steps[] = {
        {"grandparent moves",
         [&] {
             grand->setLocalPosition({10, 0, 0});
         }},
        {"parent turns",
         [&] {
             p->setLocalRotation(Quat::angleAxis(90, {0, 0, 1}));
         }},
        {"parent grows",
         [&] {
             p->setLocalScale({3, 3, 3});
         }},
        {"child placed in the world",
         [&] {
             c->setPosition({4, 4, 4});
         }},
        {"parent turned in the world", [&] { p->setRotation(Quat::identity()); }},
        {"child under another parent", [&] { c->setParent(other, false); }},
        {"child on its own", [&] { c->setParent(nullptr, false); }},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        (void)c->localToWorldMatrix();
        // The matrix has just been read, so a kept copy exists that this change has to make stale.
        step.change();
        expectNear(c->localToWorldMatrix().multiplyPoint({0, 0, 0}), c->position());
        // The origin alone tests just the translation; a point along x brings in rotation and
        // scale too.
        expectNear(c->localToWorldMatrix().multiplyPoint({1, 0, 0}), c->transformPoint({1, 0, 0}));
    }
}

// The matrix an object builds for itself is Matrix4x4::trs of its parts, to the bit.
TEST_F(CoreTest, LocalToWorldMatrixIsTheProductOfTranslationRotationAndScale) {
    struct Case {
        Vec3 position;
        Quat rotation;
        Vec3 scale;
    };
    // The scales include mirrored axes and a zero axis, which the forward matrix must handle
    // though it then has no inverse.
    const Case cases[] = {
        {{0, 0, 0}, Quat::identity(), {1, 1, 1}},
        {{3.5f, -2.25f, 7}, Quat::identity(), {32, 32, 1}},
        {{-1, 4, 0.1f}, Quat::angleAxis(37, {0, 0, 1}), {2, -3, 0.5f}},
        {{0.3f, 0.7f, -9}, Quat::angleAxis(123, Vec3{1, 2, 3}.normalized()), {-1, 0, 4}},
    };
    Transform* t = GameObject::create("o")->transform();
    for (const Case& c : cases) {
        t->setLocalPosition(c.position);
        t->setLocalRotation(c.rotation);
        t->setLocalScale(c.scale);
        const Matrix4x4 expected = Matrix4x4::trs(c.position, c.rotation, c.scale);
        for (size_t i = 0; i < 16; ++i) EXPECT_EQ(t->localToWorldMatrix().m[i], expected.m[i]) << i;
    }
}

TEST_F(CoreTest, FindByRelativePathAndChildOrder) {
    Transform* root = GameObject::create("root")->transform();
    Transform* a = GameObject::create("a", root)->transform();
    Transform* b = GameObject::create("b", a)->transform();
    Transform* c = GameObject::create("c", b)->transform();
    Transform* a2 = GameObject::create("a2", root)->transform();
    EXPECT_EQ(root->find("a/b/c"), c);
    EXPECT_EQ(root->find("a/x"), nullptr);
    // An empty path names the starting transform itself.
    EXPECT_EQ(root->find(""), root);
    EXPECT_EQ(root->childCount(), 2);
    EXPECT_EQ(root->child(1), a2);
    EXPECT_EQ(root->child(5), nullptr);
    a2->setAsFirstSibling();
    EXPECT_EQ(root->child(0), a2);
    EXPECT_EQ(a->siblingIndex(), 1);
    // No engine step runs before the next lookup, so the destroyed object must be skipped at once.
    GameObject::destroy(b->gameObject());
    EXPECT_EQ(root->find("a/b"), nullptr) << "destroyed objects are not found";
}

TEST_F(CoreTest, RectTransformLaysOutInItsParentsRectangle) {
    GameObject* canvas = GameObject::createUI("canvas");
    RectTransform* root = canvas->rectTransform();
    root->setSizeDelta({800, 600});
    GameObject* child = GameObject::createUI("child", root);
    RectTransform* rt = child->rectTransform();
    rt->setAnchorMin({0, 0});
    rt->setAnchorMax({1, 1});
    rt->setSizeDelta({-20, -20});
    // The anchors stretch over the parent, so the size is 800 - 20 by 600 - 20. The rectangle is
    // measured from the central pivot, hence -780 / 2 and -580 / 2.
    EXPECT_EQ(rt->rect(), (Rect{-390, -290, 780, 580}));
    expectNear(rt->localPosition(), {0, 0, 0});

    GameObject* corner = GameObject::createUI("corner", root);
    RectTransform* ct = corner->rectTransform();
    ct->setAnchorMin({1, 1});
    ct->setAnchorMax({1, 1});
    ct->setPivot({1, 1});
    ct->setSizeDelta({50, 40});
    ct->setAnchoredPosition({-5, -5});
    // The parent's top right corner is (400, 300) from its centre; the offset of -5 on both axes
    // gives (395, 295).
    expectNear(ct->localPosition(), {395, 295, 0});

    root->setSizeDelta({1000, 600});
    // The layout is refreshed before the child is read: the right edge is now at 500, so x becomes
    // 500 - 5 = 495.
    root->refreshLayout();
    expectNear(ct->localPosition(), {495, 295, 0});
    auto corners = ct->worldCorners();
    // With the pivot at the top right, the opposite corner is one size away: 495 - 50 and 295 -
    // 40.
    expectNear(corners[0], {445, 255, 0});
    expectNear(corners[2], {495, 295, 0});
}

}  // namespace
}  // namespace engine::test
