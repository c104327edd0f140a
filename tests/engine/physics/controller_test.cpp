/*
 * Drives a CharacterController through a small physics scene and checks where it ends up, which
 * flags a move returns and which contact calls are made. The fixture puts a capsule on flat
 * ground, and each test adds obstacles, then alternates move() with frames(1), mostly through
 * walk(). Results are read from the transform, from collisionFlags(), from the call lines that
 * take() returns and from the ContactLog on the player. Expected positions follow from box centres
 * and sizes together with the capsule's radius of 0.5.
 */
#include <algorithm>
#include <cmath>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

using ::testing::Contains;

class ControllerTest : public PhysicsTest {
protected:
    // The ground is 1 high and centred at -0.5, so its top is y = 0. A capsule of height 2 centred
    // at y = 1 therefore starts with its foot on it; the height checks in the tests count from
    // that 1.
    ControllerTest() {
        box("ground", {0, -0.5f, 0}, {40, 1, 40});
        player = object("player", {0, 1, 0})->addComponent<CharacterController>();
        player->setRadius(0.5f);
        player->setHeight(2);
        frames(1);
    }
    // Walks `steps` moves of `stride` along x, with a little fall each move as gravity would give.
    void walk(int steps, float stride) {
        for (int i = 0; i < steps; ++i) {
            player->move({stride, -0.05f, 0});
            frames(1);
        }
    }
    float x() const { return player->transform()->position().x; }
    float y() const { return player->transform()->position().y; }
    // Not owned here and not reset when the game object is destroyed, so a test that destroys the
    // player must not use it afterwards.
    CharacterController* player = nullptr;
};

TEST_F(ControllerTest, StandsOnTheGroundAndIsGrounded) {
    walk(5, 0);
    EXPECT_TRUE(player->isGrounded());
    EXPECT_NEAR(y(), 1.0f, player->skinWidth() + 0.01f);
    // The height is read straight after the move with no frame between, so move() itself has to
    // update the transform and the grounded state.
    player->move({0, 2, 0});
    EXPECT_FALSE(player->isGrounded());
    EXPECT_NEAR(y(), 3.0f, 0.02f);
}

TEST_F(ControllerTest, WallStopsItAndReportsTheHitOnTheControllersObject) {
    box("wall", {3, 1, 0}, {1, 4, 4});
    // Asks for 40 * 0.2 = 8 units, far more than the 2 available, so the player is pressed against
    // the wall for many moves before the checks.
    walk(40, 0.2f);
    // The wall's face is at 2.5 and the capsule's radius 0.5: it stops a skin short of x = 2.
    EXPECT_NEAR(x(), 2.0f - player->skinWidth(), 0.03f);
    EXPECT_THAT(take(), Contains("player hit wall"));
    auto* log = player->getComponent<ContactLog>();
    // Drops the hits gathered on the way here, so what is examined below comes from the single
    // move that follows.
    log->hits.clear();
    player->move({0.2f, 0, 0});
    EXPECT_TRUE(player->collisionFlags() & CollisionFlags::Sides);
    EXPECT_TRUE(player->collisionFlags() & CollisionFlags::Below);
    // The same move also touches the ground, as the Below flag shows, so the wall's hit is looked
    // up by name and not by its place in the list.
    auto wallHit = std::find_if(log->hits.begin(), log->hits.end(), [](const ControllerColliderHit& h) {
        return h.gameObject.get()->name() == "wall";
    });
    ASSERT_NE(wallHit, log->hits.end());
    const ControllerColliderHit& hit = *wallHit;
    EXPECT_EQ(hit.controller.get(), player);
    EXPECT_NEAR(hit.normal.x, -1.0f, 1e-3f);
    EXPECT_NEAR(hit.point.x, 2.5f, 0.01f);
    EXPECT_NEAR(hit.moveDirection.x, 1.0f, 1e-3f);
    // The wall's own object hears nothing: a controller makes no collision calls.
    for (const auto& c : take()) EXPECT_NE(c.rfind("wall", 0), 0u) << c;
}

// Unblocked, the moves would add up to x = 8 and z = 4. The wall's face at 2.5 holds x under 2,
// while z must keep nearly all of its 4. The wall is 40 long in z, so the player cannot slip past
// its end.
TEST_F(ControllerTest, SlidesAlongAWallItMeetsAtAnAngle) {
    box("wall", {3, 1, 0}, {1, 4, 40});
    for (int i = 0; i < 40; ++i) {
        player->move({0.2f, -0.05f, 0.1f});
        frames(1);
    }
    EXPECT_LT(x(), 2.0f);
    EXPECT_GT(player->transform()->position().z, 3.5f);  // the sideways part still goes
}

// Neither limit is set here, so the cases rely on the controller's own values: a step offset
// between 0.2 and 0.6 and a slope limit between 25 and 65 degrees.
TEST_F(ControllerTest, ClimbsStepsUpToItsOffsetAndSlopesUpToItsLimit) {
    struct Case {
        const char* name;
        float stepHeight;    // a box step ahead, or
        float slopeDegrees;  // a ramp ahead
        bool climbs;
    };
    const Case cases[] = {
        {"low step", 0.2f, 0, true},
        {"high step", 0.6f, 0, false},
        {"gentle ramp", 0, 25, true},
        {"steep ramp", 0, 65, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // One player serves all the cases, so each starts by putting it back at the origin.
        player->transform()->setPosition({0, 1, 0});
        GameObject* obstacle;
        if (c.stepHeight > 0) {
            // Centring the step at half its height rests it on the ground, with its near face at x
            // = 2. A player that cannot climb it stops with its centre short of 2 - 0.5 = 1.5.
            obstacle = box("step", {4, c.stepHeight / 2, 0}, {4, c.stepHeight, 4})->gameObject();
        } else {
            // A long slab turned about z, rising along x from x = 1.5.
            BoxCollider* ramp = box("ramp", {0, 0, 0}, {20, 1, 4});
            float a = c.slopeDegrees * 3.14159265f / 180;
            ramp->transform()->setRotation(Quat::angleAxis(c.slopeDegrees, {0, 0, 1}));
            // Places the centre so that the slab's lower top edge lands at (1.5, 0) whatever the
            // angle. That edge is at (-10, 0.5) in the slab's own space, and turning it gives
            // (-10cos a - 0.5sin a, -10sin a + 0.5cos a), which the offsets here cancel. At 25
            // degrees the centre is about (10.77, 3.77).
            ramp->transform()->setPosition(
                {1.5f + 10 * std::cos(a) + 0.5f * std::sin(a), 10 * std::sin(a) - 0.5f * std::cos(a), 0});
            obstacle = ramp->gameObject();
        }
        frames(1);
        walk(5, 0);
        walk(50, 0.1f);
        if (c.climbs) {
            EXPECT_GT(x(), 3.5f);
            EXPECT_GT(y(), 1.1f);
        } else {
            EXPECT_LT(x(), 1.5f);
            EXPECT_LT(y(), 1.2f);
        }
        // The obstacle must be gone before the next case, which walks the same path.
        GameObject::destroyImmediate(obstacle);
        frames(1);
    }
}

// The zone spans x = 2.5 to 3.5 and the walk covers 6 units, so the capsule passes wholly through.
// Calls are collected after each frame, and the Stay ones dropped, so that the exact order of
// enters and exits can be compared.
TEST_F(ControllerTest, WalkingThroughATriggerEntersAndExitsOnBothSides) {
    box("zone", {3, 1, 0}, {1, 2, 2})->setIsTrigger(true);
    std::vector<std::string> seen;
    for (int i = 0; i < 60; ++i) {
        player->move({0.1f, -0.05f, 0});
        frames(1);
        for (const auto& c : take()) {
            if (c.find("trigger") != std::string::npos && c.find("Stay") == std::string::npos)
                seen.push_back(c);
        }
    }
    EXPECT_GT(x(), 5.0f);  // a trigger does not stop it
    EXPECT_THAT(seen, ::testing::ElementsAre("player triggerEnter zone", "zone triggerEnter player",
                                             "player triggerExit zone", "zone triggerExit player"));
}

TEST_F(ControllerTest, ARigidbodyInItsWayBlocksItAndIsReportedAsAHit) {
    // The local variable already hides the fixture's ball() inside its own initialiser, hence
    // this->. The ball's centre and that of the capsule's lower cap are both 0.5 above the ground,
    // so they touch when the player reaches x = 2 - 0.5 - 0.5 = 1.
    SphereCollider* ball = this->ball("ball", {2, 0.5f, 0}, 0.5f);
    ball->gameObject()->addComponent<Rigidbody>();
    walk(20, 0.1f);
    EXPECT_THAT(take(), Contains("player hit ball"));
    EXPECT_LT(x(), 1.05f);
    EXPECT_NEAR(ball->transform()->position().x, 2.0f, 0.01f);  // not pushed: a hit handler may do that
}

// The wall's face is at x = 1, so a move of 2 hits it midway and the handler destroys the player
// while move() is still running. The outcome is looked up by name because the player pointer no
// longer refers to a live object.
TEST_F(ControllerTest, HandlerDestroyingTheControllerEndsTheMoveSafely) {
    box("wall", {1.5f, 1, 0}, {1, 4, 4});
    struct Destroyer : Behaviour {
        void onControllerColliderHit(const ControllerColliderHit&) override {
            GameObject::destroyImmediate(gameObject());
        }
    };
    player->gameObject()->addComponent<Destroyer>();
    player->move({2, 0, 0});
    frames(1);
    EXPECT_EQ(GameObject::find("player"), nullptr);
}

// No frame runs between the calls, so the closing comparison covers all three: one NaN or infinity
// let through would still show in the position.
TEST_F(ControllerTest, BadMotionsAndDisabledControllersDoNothing) {
    Vec3 before = player->transform()->position();
    EXPECT_EQ(player->move({NAN, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(player->move({INFINITY, 0, 0}), CollisionFlags::None);
    player->setEnabled(false);
    EXPECT_EQ(player->move({1, 0, 0}), CollisionFlags::None);
    EXPECT_EQ(player->transform()->position(), before);
}

}  // namespace
}  // namespace engine::test
