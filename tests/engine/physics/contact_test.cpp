/*
 * Steps the physics world frame by frame and checks how bodies move and which contact calls they
 * get. The fixture's box() and ball() give an object a ContactLog, and the logs write into one
 * shared list, so both sides of a contact show up there in the order they were called. Since
 * take() empties that list, a check sees just what was recorded since the take() before it. Tests
 * that loop over cases reuse object names, so they destroy their objects and clear the list
 * between cases.
 */
#include <functional>

#include "tests/engine/physics/PhysicsFixture.h"

namespace engine::test {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

TEST_F(PhysicsTest, FallingBallLandsOnTheFloorWithOneEnterThenStays) {
    // The centre is at -0.5 and the height is 1, so the top lies at y = 0. A ball of radius 0.5
    // then rests with its centre at 0.5.
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    SphereCollider* b = ball("ball", {0, 1, 0}, 0.5f);
    auto* rb = b->gameObject()->addComponent<Rigidbody>();
    int enters = 0, stays = 0;
    // 100 frames are two seconds. Falling from 1 to 0.5 takes about 0.32 s, or 16 frames, which
    // leaves some 80 frames of resting contact for the more than 50 stays asked for below.
    for (int i = 0; i < 100; ++i) {
        frames(1);
        for (const auto& c : take()) {
            if (c == "ball collisionEnter floor") ++enters;
            if (c == "ball collisionStay floor") ++stays;
            EXPECT_NE(c.find("Exit"), 0u) << c;
        }
    }
    EXPECT_EQ(enters, 1);
    EXPECT_GT(stays, 50);
    EXPECT_NEAR(b->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(rb->velocity().y, 0.0f, 0.05f);
    const Collision& c = b->getComponent<ContactLog>()->lastCollision;
    EXPECT_EQ(c.other.get()->name(), "floor");
    // The floor has no rigidbody, so that field is empty while the object itself is still named.
    EXPECT_EQ(c.rigidbody.get(), nullptr);
    EXPECT_NEAR(c.normal.y, 1.0f, 1e-3f);  // from the floor towards the ball
    EXPECT_NEAR(c.point.y, 0.0f, 0.03f);
    EXPECT_GE(c.contactCount, 1);
}

TEST_F(PhysicsTest, EnterCarriesTheVelocityBeforeTheHitAndTheFloorHearsItMirrored) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    SphereCollider* b = ball("ball", {0, 0.6f, 0}, 0.5f);
    // The underside of the ball starts 0.1 above the floor, and 5 units a second cover that in one
    // step of 0.02 s. Contact therefore comes within the first few of the ten frames allowed.
    b->gameObject()->addComponent<Rigidbody>()->setVelocity({0, -5, 0});
    GameObject* floor = GameObject::find("floor");
    // A contact count of 0 means that no call has come yet. Stepping must stop at the first
    // contact, because a later stay call would overwrite the record of the velocity before the
    // hit.
    for (int i = 0; i < 10 && floor->getComponent<ContactLog>()->lastCollision.contactCount == 0; ++i)
        frames(1);
    const Collision& onFloor = floor->getComponent<ContactLog>()->lastCollision;
    const Collision& onBall = b->getComponent<ContactLog>()->lastCollision;
    EXPECT_EQ(onFloor.other.get(), b->gameObject());
    EXPECT_EQ(onFloor.rigidbody.get(), b->getComponent<Rigidbody>());
    EXPECT_NEAR(onFloor.normal.y, -1.0f, 1e-3f);
    // The relative velocity is the other side's minus one's own: -5 - 0 on the floor, and 0 - (-5)
    // = 5 on the ball. Gravity before the hit can only make it larger.
    EXPECT_LT(onFloor.relativeVelocity.y, -4.9f);  // the ball's velocity, seen from the floor
    EXPECT_GT(onBall.relativeVelocity.y, 4.9f);
    EXPECT_GT(onBall.impulse.y, 0.0f);  // the floor pushed the ball up
}

// Which pairs report, by what moves them.
TEST_F(PhysicsTest, PairsReportByTriggerAndRigidbody) {
    // Static stands for no rigidbody at all; the other two have one, with the kinematic flag off
    // or on.
    enum Body { Static, Dynamic, Kinematic };
    struct Case {
        const char* name;
        Body a;
        bool aTrigger;
        Body b;
        bool bTrigger;
        const char* expectA;  // first call on a, or "" for none
    };
    // Two rules lie behind the table. A solid pair reports when at least one side is dynamic. A
    // pair with a trigger in it reports when at least one side has a rigidbody, kinematic or not.
    const Case cases[] = {
        {"static with static", Static, false, Static, false, ""},
        {"static trigger with static", Static, true, Static, false, ""},
        {"static trigger with dynamic", Static, true, Dynamic, false, "a triggerEnter b"},
        {"static trigger with kinematic", Static, true, Kinematic, false, "a triggerEnter b"},
        {"static with kinematic", Static, false, Kinematic, false, ""},
        {"static with dynamic", Static, false, Dynamic, false, "a collisionEnter b"},
        {"kinematic with kinematic", Kinematic, false, Kinematic, false, ""},
        {"kinematic with dynamic", Kinematic, false, Dynamic, false, "a collisionEnter b"},
        {"dynamic with dynamic", Dynamic, false, Dynamic, false, "a collisionEnter b"},
        {"trigger on a kinematic with a static", Kinematic, true, Static, false, "a triggerEnter b"},
        {"two triggers, one kinematic", Kinematic, true, Static, true, "a triggerEnter b"},
    };
    // Without gravity the bodies stay where they are put, so the overlap alone decides what is
    // reported.
    PhysicsWorld::of(engine).setGravity({0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* a = box("a", {0, 0, 0}, {1, 1, 1});
        // Unit boxes 0.9 apart overlap by 0.1 on x, from 0.4 to 0.5, so they touch from the first
        // step.
        BoxCollider* b = box("b", {0.9f, 0, 0}, {1, 1, 1});
        a->setIsTrigger(c.aTrigger);
        b->setIsTrigger(c.bTrigger);
        for (auto [collider, kind] : {std::pair{a, c.a}, std::pair{b, c.b}}) {
            if (kind == Static) continue;
            collider->gameObject()->addComponent<Rigidbody>()->setIsKinematic(kind == Kinematic);
        }
        frames(1);
        auto got = take();
        // An empty string has its terminating zero as first character, which selects the branch
        // for pairs that must stay silent.
        if (*c.expectA) {
            ASSERT_EQ(got.size(), 2u);
            EXPECT_EQ(got[0], c.expectA);
            // Swapping the first and last letters turns "a triggerEnter b" into "b triggerEnter
            // a". This works because both names are one letter long.
            std::string mirrored = c.expectA;
            mirrored[0] = 'b';
            mirrored.back() = 'a';
            EXPECT_EQ(got[1], mirrored);
        } else {
            EXPECT_THAT(got, IsEmpty());
        }
        GameObject::destroyImmediate(a->gameObject());
        GameObject::destroyImmediate(b->gameObject());
        // Clears what destruction may have logged. The frame after it lets the world deal with the
        // pair that went, and the second take() drops those calls too, so the next case starts
        // with an empty list.
        take();
        frames(1);
        take();
    }
}

TEST_F(PhysicsTest, KinematicBodyThroughATriggerEntersStaysAndExits) {
    box("gate", {0, 0, 0}, {1, 2, 1})->setIsTrigger(true);
    BoxCollider* mover = box("mover", {-3, 0, 0}, {0.5f, 0.5f, 0.5f});
    mover->gameObject()->addComponent<Rigidbody>()->setIsKinematic(true);
    std::vector<std::string> seen;
    // The boxes overlap while the distance is below 0.5 + 0.25 = 0.75. In steps of 0.1 from -3
    // that holds from i = 23 (x = -0.7) to i = 37 (x = 0.7), leaving frames on both sides for the
    // enter and the exit.
    for (int i = 0; i < 60; ++i) {
        mover->transform()->setPosition({-3 + 0.1f * i, 0, 0});
        frames(1);
        for (const auto& c : take()) {
            // Keeps the mover's own lines and folds a run of equal ones into one, so the many
            // stays count once. A second enter after an exit would still show.
            if (c.rfind("mover", 0) == 0 && (seen.empty() || seen.back() != c)) seen.push_back(c);
        }
    }
    EXPECT_THAT(seen,
                ElementsAre("mover triggerEnter gate", "mover triggerStay gate", "mover triggerExit gate"));
}

// A collider that goes while in contact: the one that goes hears nothing, the other hears an exit.
TEST_F(PhysicsTest, ColliderGoingMidContactGivesTheOtherSideAnExit) {
    struct Case {
        const char* name;
        std::function<void(GameObject*)> go;
        const char* exit;
    };
    // The last part of the expected line tells whether the other side still exists when the exit
    // comes. Destruction leaves "-", while disabling or deactivating keeps the object, so its name
    // can be read.
    const Case cases[] = {
        {"destroyed at once", [](GameObject* o) { GameObject::destroyImmediate(o); }, "body triggerExit -"},
        {"destroyed at the frame's end", [](GameObject* o) { GameObject::destroy(o); }, "body triggerExit -"},
        {"collider destroyed",
         [](GameObject* o) { GameObject::destroyImmediate(o->getComponent<BoxCollider>()); },
         "body triggerExit -"},
        {"collider disabled", [](GameObject* o) { o->getComponent<BoxCollider>()->setEnabled(false); },
         "body triggerExit zone"},
        {"object deactivated", [](GameObject* o) { o->setActive(false); }, "body triggerExit zone"},
    };
    PhysicsWorld::of(engine).setGravity({0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        BoxCollider* zone = box("zone", {0, 0, 0}, {2, 2, 2});
        zone->setIsTrigger(true);
        BoxCollider* body = box("body", {0, 0, 0}, {1, 1, 1});
        body->gameObject()->addComponent<Rigidbody>();
        // Two frames let the pair get past its enter call, and the take() after them drops those
        // lines.
        frames(2);
        take();
        c.go(zone->gameObject());
        // An object destroyed at the frame's end is still there during the first frame's work, so
        // the exit may need the second one.
        frames(2);
        // The match covers the whole list. The zone logs into it too, so a single line also shows
        // that the zone heard nothing and that the exit came once.
        EXPECT_THAT(take(), ElementsAre(c.exit));
        EXPECT_EQ(PhysicsWorld::of(engine).contactCount(), 0u);
        GameObject::destroyImmediate(body->gameObject());
        // The zone is already gone in the cases that destroyed it, so it is looked up by name
        // instead of through the old pointer.
        if (GameObject* z = GameObject::find("zone")) GameObject::destroyImmediate(z);
        frames(1);
        take();
    }
}

// Destroys its own object from the first contact call it gets.
class DestroyOnEnter : public Behaviour {
protected:
    // This component goes together with its object inside the call, so nothing of it may be used
    // afterwards. The physics world is still reporting the pair at that moment and has to cope
    // with one side missing.
    void onTriggerEnter(Component*) override { GameObject::destroyImmediate(gameObject()); }
    void onCollisionEnter(const Collision&) override { GameObject::destroyImmediate(gameObject()); }
};

TEST_F(PhysicsTest, ObjectDestroyingItselfInItsEnterCallLeavesTheOtherAnExit) {
    PhysicsWorld::of(engine).setGravity({0, 0, 0});
    // The destroying object is first in the pair, so the other side's enter call comes after it went.
    GameObject* first = GameObject::create("first");
    // This object is made without a ContactLog, so the lines below can only come from the other
    // one.
    first->addComponent<DestroyOnEnter>();
    first->addComponent<BoxCollider>()->setIsTrigger(true);
    BoxCollider* other = box("other", {0.5f, 0, 0}, {1, 1, 1});
    other->gameObject()->addComponent<Rigidbody>();
    frames(1);
    // The other side still gets its enter, with nothing on the far end, and its exit a frame
    // later. Code that counts enters against exits thus stays balanced.
    EXPECT_THAT(take(), ElementsAre("other triggerEnter -"));
    frames(1);
    EXPECT_THAT(take(), ElementsAre("other triggerExit -"));
    EXPECT_EQ(PhysicsWorld::of(engine).colliderCount(), 1u);
}

TEST_F(PhysicsTest, CollidersOfOneRigidbodyMoveAsOneAndEachReportsItsOwnContacts) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* body = object("body", {0, 3, 0});
    auto* low = body->addComponent<BoxCollider>();
    // The default box is one unit high, so its underside lies 1 below the object's origin.
    low->setCenter({0, -0.5f, 0});
    auto* high = body->addComponent<BoxCollider>();
    high->setCenter({0, 1, 0});
    high->setSize({0.5f, 0.5f, 0.5f});
    // Added after the colliders, so the body has to take in those already on the object.
    body->addComponent<Rigidbody>();
    // 2.4 seconds, while the fall of two units takes about 0.64 s; the rest is time to settle.
    frames(120);
    // The low box rests on the floor, so the object stands one unit above it.
    EXPECT_NEAR(body->transform()->position().y, 1.0f, 0.03f);
    const Collision& onFloor = GameObject::find("floor")->getComponent<ContactLog>()->lastCollision;
    // The report names the very collider that touched, even though both belong to the same body.
    EXPECT_EQ(onFloor.collider.get(), low);
    EXPECT_EQ(onFloor.other.get(), body);
    // The other box keeps its place on the body as it lands.
    EXPECT_NEAR(high->bounds().center.y, 2.0f, 0.03f);
}

TEST_F(PhysicsTest, ChildCollidersMoveWithTheParentsRigidbodyAndBothObjectsHear) {
    box("floor", {0, -0.5f, 0}, {10, 1, 10});
    GameObject* body = object("body", {0, 3, 0});
    body->addComponent<Rigidbody>()->setAngularVelocity({});
    GameObject* arm = GameObject::create("arm", body->transform());
    // The arm gets a log of its own that writes to the same list, so calls on the child and on the
    // body can be told apart by name.
    arm->addComponent<ContactLog>(&calls);
    arm->transform()->setLocalPosition({1, 0, 0});
    arm->transform()->setLocalRotation(Quat::angleAxis(90, {0, 0, 1}));
    auto* capsule = arm->addComponent<CapsuleCollider>();  // upright on the arm, so lying along x
    // The capsule now spans 3 units along world x. It rests on its side, so the body ends at a
    // height equal to the radius, 0.5.
    capsule->setHeight(3);
    frames(120);
    EXPECT_NEAR(body->transform()->position().y, 0.5f, 0.03f);
    EXPECT_NEAR(capsule->bounds().size().x, 3.0f, 0.05f);  // still lying: it came down flat
    // Holds the calls of all 120 frames, stays included, hence the search for single lines. The
    // child with the collider and the parent with the rigidbody both hear of the floor, while the
    // floor hears of the child.
    auto heard = take();
    EXPECT_THAT(heard, ::testing::Contains("arm collisionEnter floor"));
    EXPECT_THAT(heard, ::testing::Contains("body collisionEnter floor"));
    EXPECT_THAT(heard, ::testing::Contains("floor collisionEnter arm"));
    EXPECT_EQ(capsule->attachedRigidbody(), body->getComponent<Rigidbody>());
}

TEST_F(PhysicsTest, ForcesChangeVelocityByMode) {
    struct Case {
        const char* name;
        ForceMode mode;
        bool kinematic;
        float expected;  // velocity x after one step, force 10 on mass 2
    };
    // With force 10, mass 2 and a step of 0.02 s, the results are 0.1, 0.2, 5 and 10. Mass counts
    // for force and impulse, and the step length for force and acceleration.
    const Case cases[] = {
        {"force over a step", ForceMode::Force, false, 10.0f / 2 * 0.02f},
        {"acceleration over a step", ForceMode::Acceleration, false, 10.0f * 0.02f},
        {"impulse", ForceMode::Impulse, false, 10.0f / 2},
        {"velocity change", ForceMode::VelocityChange, false, 10.0f},
        {"kinematic ignores it", ForceMode::VelocityChange, true, 0.0f},
    };
    PhysicsWorld::of(engine).setGravity({0, 0, 0});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SphereCollider* s = ball("ball", {}, 0.5f);
        auto* rb = s->gameObject()->addComponent<Rigidbody>();
        rb->setMass(2);
        rb->setIsKinematic(c.kinematic);
        rb->addForce({10, 0, 0}, c.mode);
        frames(1);
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f);
        // The position already moves with the new velocity in the same step: the impulse case
        // gives 5 * 0.02 = 0.1. Moving before the velocity is updated would leave it at 0.
        EXPECT_NEAR(s->transform()->position().x, c.kinematic ? 0.0f : c.expected * 0.02f, 1e-4f);
        frames(1);
        // Forces last one step; velocities last.
        EXPECT_NEAR(rb->velocity().x, c.expected, 1e-4f);
        GameObject::destroyImmediate(s->gameObject());
    }
}

TEST_F(PhysicsTest, DragTakesItsShareOfTheSpeedEachSecond) {
    PhysicsWorld::of(engine).setGravity({0, 0, 0});
    struct Case {
        float drag, speedAfterASecond;
    };
    // Drag is the share of speed lost in a second: 0.5 takes 10 down to 5, and 0.9 down to 1. A
    // value above 1, such as 7, stops the body and must not turn it around.
    for (Case c : {Case{0, 10}, Case{0.5f, 5}, Case{0.9f, 1}, Case{7, 0}}) {
        SCOPED_TRACE(c.drag);
        SphereCollider* s = ball("ball", {}, 0.5f);
        auto* rb = s->gameObject()->addComponent<Rigidbody>();
        rb->setDrag(c.drag);
        rb->setVelocity({10, 0, 0});
        // 50 frames of 0.02 s make the one second that the expected speeds refer to.
        frames(50);
        EXPECT_NEAR(rb->velocity().x, c.speedAfterASecond, 0.05f);
        GameObject::destroyImmediate(s->gameObject());
    }
}

TEST_F(PhysicsTest, GravityMovedTeleportedAndDisabledBodies) {
    SphereCollider* s = ball("ball", {0, 10, 0}, 0.5f);
    auto* rb = s->gameObject()->addComponent<Rigidbody>();
    frames(50);  // one second of free fall
    EXPECT_NEAR(rb->velocity().y, -9.81f, 0.05f);
    // The exact fall is 4.905. Updating the velocity before the position in 50 steps gives 9.81 *
    // 0.0004 * 1275 = 5.003, about 0.1 more, which the tolerance of 0.15 allows for.
    EXPECT_NEAR(s->transform()->position().y, 10 - 0.5f * 9.81f, 0.15f);
    // Moving the transform from outside moves the body there.
    s->transform()->setPosition({5, 20, 0});
    // The speed from the fall is cleared, so one frame of gravity moves the ball by just 9.81 *
    // 0.0004, about 0.004, within the tolerance below.
    rb->setVelocity({});
    frames(1);
    EXPECT_NEAR(s->transform()->position().x, 5.0f, 1e-4f);
    EXPECT_NEAR(s->transform()->position().y, 20.0f, 0.01f);
    // A disabled rigidbody leaves its collider standing still.
    rb->setEnabled(false);
    // Ten frames of free fall would lower the ball by about 0.2, far more than the tolerance, so a
    // body still being moved would show.
    frames(10);
    EXPECT_NEAR(s->transform()->position().y, 20.0f, 0.01f);
    rb->setEnabled(true);
    rb->setUseGravity(false);
    // Clears whatever speed is left from before the body was disabled. With gravity off as well,
    // nothing should move it once it is back in the simulation.
    rb->setVelocity({});
    frames(10);
    EXPECT_NEAR(s->transform()->position().y, 20.0f, 0.01f);
}

}  // namespace
}  // namespace engine::test
