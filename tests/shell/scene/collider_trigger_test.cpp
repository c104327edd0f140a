// ColliderTrigger hands real contacts of the physics world to script handlers.
#include <functional>

#include "tests/shell/scene/SceneFixture.h"

namespace {

using engine::Vec3;
using Game::Scene::ColliderTrigger;

// Builds small physics scenes around an object called "subject" that carries a ColliderTrigger,
// and checks which script handlers are called and what is logged. A Scene splits into make and
// contact: a test makes the subject, plants handlers in Lua, and only then brings the contact
// about, since a handler set later would miss the enter call. Handlers append notes to the Lua
// table calls, which the tests read back as a string, while log lines are counted in the console.
// clearScene must run between two scenes in one test, because objects are found by name.
class ColliderTriggerTest : public shelltest::SceneScriptTest {
public:
    // For the scenes and cases, which act on the fixture they get.
    using SceneScriptTest::box;
    using SceneScriptTest::frames;
    using SceneScriptTest::object;

protected:
    // trigger() looks the component up by name at every use, so the subject must exist before
    // handle() is called. seen() and first() both empty calls as they read it, so the next check
    // starts afresh.
    ColliderTriggerTest() {
        // A handler set on "subject" notes "<field> <other object's name, or nil>".
        run(R"lua(
            calls = {}
            function trigger() return Engine.GameObject.Find("subject"):GetComponent(Game.Scene.ColliderTrigger) end
            function handle(field)
                trigger()[field] = function(record)
                    calls[#calls + 1] = field .. " " .. (record and record.gameObject and record.gameObject.name or "nil")
                end
            end
            function seen() local s = table.concat(calls, ";"); calls = {}; return s end
            function first() local s = calls[1] or ""; calls = {}; return s end
        )lua");
    }

    // What makes the subject and what brings it into (or out of) contact.
    struct Scene {
        std::function<void(ColliderTriggerTest&)> make;
        std::function<void(ColliderTriggerTest&)> contact;
    };
    // A ball that falls onto the floor from just above it; resting, it stays.
    static Scene fallingBall() {
        // The ball's lowest point starts 0.1 above the floor's top at y = 0. At 3 m/s and 50 steps
        // a second it falls about 0.06 a step, so it lands within the first few of the ten frames
        // and the rest give stay calls.
        return {[](ColliderTriggerTest& t) {
                    engine::GameObject* go = t.object("subject", {0, 0.6f, 0});
                    go->addComponent<engine::SphereCollider>()->setRadius(0.5f);
                    go->addComponent<engine::Rigidbody>()->setVelocity({0, -3, 0});
                    go->addComponent<ColliderTrigger>();
                },
                [](ColliderTriggerTest& t) { t.frames(10); }};
    }
    static Scene liftedBall() {
        Scene s = fallingBall();
        s.contact = [](ColliderTriggerTest& t) {
            // These ten frames let it land, since an exit needs an enter before it; two more after
            // the lift let the physics step notice the gap.
            t.frames(10);
            engine::GameObject::find("subject")->transform()->setPosition({0, 5, 0});
            t.frames(2);
        };
        return s;
    }
    // A kinematic probe moved into the trigger "zone" (and out again when `leave`).
    static Scene probe(bool leave) {
        // The zone spans x from 4 to 6 and the probe is 0.5 wide, so at x = 5 it lies wholly
        // inside and at x = 0 wholly outside. Being kinematic, it does not fall between moves.
        // leave is captured by value because the stored function outlives this call.
        return {[](ColliderTriggerTest& t) {
                    t.box("zone", {5, 1, 0}, {2, 2, 2})->setIsTrigger(true);
                    engine::GameObject* go = t.object("subject", {0, 1, 0});
                    go->addComponent<engine::BoxCollider>()->setSize({0.5f, 0.5f, 0.5f});
                    go->addComponent<engine::Rigidbody>()->setIsKinematic(true);
                    go->addComponent<ColliderTrigger>();
                },
                [leave](ColliderTriggerTest& t) {
                    engine::GameObject::find("subject")->transform()->setPosition({5, 1, 0});
                    t.frames(2);
                    // A handler may have destroyed the probe meanwhile.
                    engine::GameObject* go = engine::GameObject::find("subject");
                    if (!leave || !go) return;
                    go->transform()->setPosition({0, 1, 0});
                    t.frames(2);
                }};
    }
    // A character controller that walks into the wall "wall".
    static Scene walker() {
        // The wall's near face is at x = 2 - 0.5 = 1.5, and ten moves of 0.2 ask for 2 in all, so
        // the walker is stopped on the way. The hits are reported from within move, so no frame is
        // run after it.
        return {[](ColliderTriggerTest& t) {
                    t.box("wall", {2, 1, 0}, {1, 4, 4});
                    engine::GameObject* go = t.object("subject", {0, 1.1f, 0});
                    go->addComponent<engine::CharacterController>();
                    go->addComponent<ColliderTrigger>();
                    t.frames(1);
                },
                [](ColliderTriggerTest&) {
                    auto* cc =
                        engine::GameObject::find("subject")->getComponent<engine::CharacterController>();
                    for (int i = 0; i < 10; ++i) cc->move({0.2f, 0, 0});
                }};
    }

    void clearScene() {
        for (const char* name : {"subject", "zone", "wall"}) {
            // find gives one object at a time, so the loop also removes namesakes. The floor is
            // not listed and stays.
            while (engine::GameObject* go = engine::GameObject::find(name))
                engine::GameObject::destroyImmediate(go);
        }
        // The frames come before the clearing, so that calls and lines the removal still causes
        // are thrown away too; seen() is called only to empty calls.
        frames(2);
        console->clear();
        text("seen()");
    }
};

TEST_F(ColliderTriggerTest, EachHandlerHearsItsContactAndOnlyTheFourCallsWriteALine) {
    struct Case {
        const char* field;
        Scene scene;
        const char* call;  // what the handler notes first
        const char* line;  // the one log line the contact writes, or "" for none
    };
    const Case cases[] = {
        {"onCollisionEnter", fallingBall(), "onCollisionEnter floor", "OnCollisionEnter"},
        {"onCollisionStay", fallingBall(), "onCollisionStay floor", "OnCollisionStay"},
        {"onCollisionExit", liftedBall(), "onCollisionExit floor", "OnCollisionExit"},
        {"onTriggerEnter", probe(false), "onTriggerEnter zone", "OnTriggerEnter"},
        {"onTriggerExit", probe(true), "onTriggerExit zone", ""},
        {"onControllerColliderHit", walker(), "onControllerColliderHit wall", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.field);
        clearScene();
        c.scene.make(*this);
        run(std::string("handle('") + c.field + "')");
        c.scene.contact(*this);
        // Only the first note is compared, since stay calls and controller hits can repeat.
        EXPECT_EQ(text("first()"), c.call);
        // Lines of the scene's other calls (enter before stay) come too.
        if (*c.line) {
            EXPECT_GE(count(c.line), 1);
        }
        EXPECT_EQ(count("OnTriggerExit"), 0);
        EXPECT_EQ(count("OnTriggerStay"), 0);
        EXPECT_EQ(count("OnControllerColliderHit"), 0);
    }
}

TEST_F(ColliderTriggerTest, LinesComeWithoutHandlersAndExactlyOncePerCall) {
    // make and contact come from two separate scenes, which works because they share nothing but
    // the object names.
    probe(true).make(*this);
    probe(true).contact(*this);
    EXPECT_EQ(count("OnTriggerEnter"), 1);
    clearScene();
    fallingBall().make(*this);
    int landed = -1;  // the frame of the enter call; one stay call in every frame after it
    for (int i = 0; i < 10; ++i) {
        frames(1);
        if (landed < 0 && count("OnCollisionEnter") == 1) landed = i;
    }
    ASSERT_GE(landed, 0);
    EXPECT_EQ(count("OnCollisionEnter"), 1);
    // With the ten frames numbered 0 to 9, a landing in frame 1 leaves frames 2 to 9, so 9 - 1 = 8
    // stay lines.
    EXPECT_EQ(count("OnCollisionStay"), 9 - landed);
    EXPECT_EQ(text("seen()"), "");
}

TEST_F(ColliderTriggerTest, RecordsAreTheEnginesOwn) {
    fallingBall().make(*this);
    run(R"lua(
        trigger().onCollisionEnter = function(c)
            hit = { name = c.gameObject.name, size = c.collider.size.x, up = c.normal.y, towards = c.relativeVelocity.y,
                    body = c.rigidbody == nil, count = c.contactCount }
        end
    )lua");
    frames(10);
    EXPECT_EQ(text("hit.name"), "floor");
    EXPECT_EQ(number("hit.size"), 40);  // the floor's own BoxCollider
    EXPECT_NEAR(number("hit.up"), 1, 1e-3);
    EXPECT_GT(number("hit.towards"), 2.5);  // the floor comes at the falling ball at 3 m/s
    // The floor has a collider but no Rigidbody, so the record's body is nil.
    EXPECT_EQ(text("hit.body"), "true");
    EXPECT_GE(number("hit.count"), 1);

    clearScene();
    walker().make(*this);
    // The walker starts close above the floor and may hit it too, so contacts with anything but
    // the wall are passed over.
    run(R"lua(
        trigger().onControllerColliderHit = function(h)
            if h.gameObject.name == "wall" then
                wall = { nx = h.normal.x, px = h.point.x, self = h.controller == trigger():GetComponent(Engine.CharacterController),
                         dir = h.moveDirection.x, name = h.collider.gameObject.name }
            end
        end
    )lua");
    walker().contact(*this);
    // The wall's face looks back along -x at the walker and lies at x = 1.5. The move direction is
    // a unit vector: a step of 0.2 still gives 1.
    EXPECT_NEAR(number("wall.nx"), -1, 1e-3);
    EXPECT_NEAR(number("wall.px"), 1.5, 0.01);
    EXPECT_EQ(text("wall.self"), "true");
    EXPECT_NEAR(number("wall.dir"), 1, 1e-3);
    EXPECT_EQ(text("wall.name"), "wall");
}

TEST_F(ColliderTriggerTest, HandlerEdgeCases) {
    struct Case {
        const char* name;
        const char* setup;  // Lua, run after the probe and zone exist
        std::function<void(ColliderTriggerTest&)> act;
        const char* expected;  // what the handlers noted, in order
    };
    const Case cases[] = {
        {"a handler's error is logged and the next call still comes",
         "handle('onTriggerExit'); trigger().onTriggerEnter = function() error('boom') end",
         [](ColliderTriggerTest& t) { probe(true).contact(t); }, "onTriggerExit zone"},
        {"a handler set back to nil is not called",
         "handle('onTriggerEnter'); trigger().onTriggerEnter = nil",
         [](ColliderTriggerTest& t) { probe(true).contact(t); }, ""},
        {"a replaced handler: only the last one is called",
         "trigger().onTriggerEnter = function() calls[#calls + 1] = 'old' end; handle('onTriggerEnter')",
         [](ColliderTriggerTest& t) { probe(true).contact(t); }, "onTriggerEnter zone"},
        {"the other collider destroyed inside: exit names nil",
         "handle('onTriggerEnter'); handle('onTriggerExit')",
         [](ColliderTriggerTest& t) {
             // The probe stays inside, so the exit comes from the zone's removal alone, and by
             // then the record has no object left to name.
             probe(false).contact(t);
             engine::GameObject::destroyImmediate(engine::GameObject::find("zone"));
             t.frames(2);
         },
         "onTriggerEnter zone;onTriggerExit nil"},
        {"the handler destroys its own object: no call after",
         "handle('onTriggerExit'); trigger().onTriggerEnter = function() "
         "Engine.Object.DestroyImmediate(trigger().gameObject) end",
         [](ColliderTriggerTest& t) { probe(true).contact(t); }, ""},
        {"a disabled trigger component hears nothing", "handle('onTriggerEnter'); trigger().enabled = false",
         [](ColliderTriggerTest& t) { probe(true).contact(t); }, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        clearScene();
        probe(true).make(*this);
        run(c.setup);
        c.act(*this);
        EXPECT_EQ(text("seen()"), c.expected);
    }
    // The first case's error: one line naming it.
    clearScene();
    probe(true).make(*this);
    run("trigger().onTriggerEnter = function() error('boom') end");
    probe(false).contact(*this);
    // probe(false) enters without leaving, so the failing handler runs once. Matching a prefix
    // leaves the rest of the message open.
    EXPECT_EQ(countPrefix("ColliderTrigger"), 1);
}

}  // namespace
