// A class's tables are built when it is first used. Each test starts from a fresh
// state and reaches its classes first by one route, then checks that the class, its
// bases and its derived classes all look as registered.
#include "ScriptFixture.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"
#include "engine/script/bind/EngineBindings.h"

namespace {

// The virtual destructor makes the type polymorphic, so the real class of an object can be found
// from a pointer to Shape.
struct Shape {
    virtual ~Shape() = default;
    int sides = 0;
    int describe() const { return sides * 10; }
    static std::string family() { return "shapes"; }
};

// Sets the inherited field, so describe() gives 40 on a new square, and a script that writes 5
// gets 50.
struct Square : Shape {
    Square() { sides = 4; }
    int area() const { return 16; }
};

// Supplies a static function to register under the same names as constants, so the result shows
// which registration won.
struct Ordered {
    static std::string first() { return "function"; }
};

// Empty types, enough to register a derived class while the registration of its base is still
// open.
struct Pending {};
struct WaitsForPending : Pending {};

class Mover : public engine::Behaviour {
public:
    const char* typeName() const override { return "Mover"; }
    float speed = 1;
};

// Offers the same set of registered classes to every test, plus one shared check that they look
// right whichever was used first.
class LazyClassTest : public ScriptFixture {
protected:
    // Only registers and runs no script, which leaves each test free to decide which class is used
    // first and how.
    LazyClassTest() {
        engine::script::registerEngineClasses(state);
        state.beginClass<Shape>("Geo.Shape")
            .var<&Shape::sides>("sides")
            .method<&Shape::describe>("describe")
            .staticMethod<&Shape::family>("family")
            .constant("MAX", 12)
            .end();
        state.beginClass<Square>("Geo.Square")
            .base<Shape>()
            .constructor<>()
            .method<&Square::area>("area")
            .end();
        state.beginClass<Mover>("Mover").base<engine::Behaviour>().var<&Mover::speed>("speed").end();
    }

    // What every route must lead to, whichever class was reached first.
    void expectClassesAsRegistered() {
        // Touches Shape and Square directly, through inheritance and through an instance. Reading
        // Geo.Square.New twice must give the same function, so members are not created anew on
        // each access. Unknown fields on an instance and replacement of a registered member must
        // both raise.
        state.doString(R"lua(
            assert(tostring(Geo.Shape) == "class Geo.Shape", tostring(Geo.Shape))
            assert(tostring(Geo.Square) == "class Geo.Square", tostring(Geo.Square))
            assert(Geo.Shape.MAX == 12 and Geo.Square.MAX == 12, "constants, also through the base")
            assert(Geo.Square.family() == "shapes")
            local s = Geo.Square.New()
            assert(s.sides == 4 and s:describe() == 40 and s:area() == 16)
            s.sides = 5
            assert(s:describe() == 50)
            assert(not pcall(function() s.nothing = 1 end))
            assert(rawequal(Geo.Square.New, Geo.Square.New), "one function per member")
            local ok, message = pcall(function() Geo.Shape.describe = 1 end)
            assert(not ok and string.find(message, "cannot replace a registered member", 1, true), message)
        )lua",
                       "check");
    }
};

}  // namespace

TEST_F(LazyClassTest, ClassesUnusedSoFarStillShowAsRegistered) {
    // Uses rawget and next because they bypass metamethods: the class table is present but empty,
    // and its members are answered by its metatable.
    state.doString(R"lua(
        assert(type(Geo.Shape) == "table" and type(Engine.GameObject) == "table")
        assert(rawget(Geo, "Square") ~= nil, "the class table sits in its namespace from the start")
        assert(next(Geo.Square) == nil, "class tables hold no raw entries")
        assert(getmetatable(Geo.Square).__type ~= nil)
        assert(tostring(Mover) == "class Mover")
    )lua",
                   "t");
    expectClassesAsRegistered();
}

TEST_F(LazyClassTest, AClassTableMetamethodGivenAnotherTableRaisesAndLeavesTheClassesAlone) {
    // Scripts can fetch the metamethods and call them with any table. The third case imitates a
    // class with a __type field of its own, so having that field must not be enough to be
    // accepted.
    state.doString(R"lua(
        local meta = getmetatable(Geo.Shape)
        for _, call in ipairs({
            function() return meta.__index({}, "sides") end,
            function() meta.__newindex({}, "sides", 1) end,
            function() return meta.__index(setmetatable({}, {__type = true}), "sides") end,
        }) do
            local ok, message = pcall(call)
            assert(not ok and string.find(message, "is not a class table of this state", 1, true), message)
        end
    )lua",
                   "t");
    // The rejected calls must not have left a class half built.
    expectClassesAsRegistered();
}

TEST_F(LazyClassTest, FirstReachedThroughAPushedObject) {
    auto square = std::make_shared<Square>();
    state.setGlobal("pushed", std::shared_ptr<Shape>(square));  // as its base: the dynamic class is found
    state.doString(
        "assert(pushed:area() == 16 and pushed:describe() == 40)\n"
        "assert(string.find(tostring(pushed), 'Geo.Square: ', 1, true) == 1, tostring(pushed))",
        "t");
    expectClassesAsRegistered();
}

TEST_F(LazyClassTest, FirstReachedThroughADerivedClass) {
    // Creating a Square needs describe and sides, which are registered on Shape, so using the
    // derived class must also prepare its base.
    state.doString("local s = Geo.Square.New() assert(s:describe() == 40 and s.sides == 4)", "t");
    expectClassesAsRegistered();
}

TEST_F(LazyClassTest, FirstReachedThroughAWriteToItsClassTable) {
    // A new name may be added and is stored as a raw entry in the class table, while a registered
    // name is refused. The refusal must work even if the write is the first use of Square.
    state.doString(R"lua(
        Geo.Shape.extra = "mine"
        assert(rawget(Geo.Shape, "extra") == "mine" and Geo.Shape.extra == "mine")
        local ok, message = pcall(function() Geo.Square.area = 1 end)
        assert(not ok and string.find(message, "Geo.Square.area: cannot replace", 1, true), message)
    )lua",
                   "t");
    expectClassesAsRegistered();
}

TEST_F(LazyClassTest, FirstReachedThroughGetComponentAndAddComponentByClass) {
    auto* go = engine::GameObject::create("Runner");
    // The component is added natively, so no script has used the Mover class when GetComponent
    // receives its table.
    go->addComponent<Mover>()->speed = 3;
    state.setGlobal("go", go);
    // speed comes from Mover and enabled from its engine base, so the lookup has to prepare the
    // whole chain of classes.
    state.doString(R"lua(
        local mover = go:GetComponent(Mover)
        assert(mover and mover.speed == 3 and mover.enabled, "members of the class and of its bases")
        assert(rawequal(go:GetComponent(Engine.Behaviour), mover))
        local other = Engine.GameObject.New("Other"):AddComponent(Mover)
        assert(string.find(tostring(other), "Other (Mover)", 1, true), tostring(other))
    )lua",
                   "t");
    EXPECT_EQ(go->getComponent<Mover>()->speed, 3);
}

TEST_F(LazyClassTest, LaterRegistrationsOfANameWinAsBefore) {
    // Each name is registered twice in opposite orders: a as function then constant, b as constant
    // then function. The later one must win, so a reads 1 and b can be called.
    state.beginClass<Ordered>("Ordered")
        .staticMethod<&Ordered::first>("a")
        .constant("a", 1)
        .constant("b", 2)
        .staticMethod<&Ordered::first>("b")
        .end();
    state.doString("assert(Ordered.a == 1) assert(Ordered.b() == 'function')", "t");
}

TEST_F(LazyClassTest, AClassWhoseBaseIsStillOpenRaisesWhenUsedAndWorksOnceItCloses) {
    {
        // Holding the builder in a local, without calling end(), keeps the registration open until
        // the scope closes.
        auto pending = state.beginClass<Pending>("Pending");
        // Ending the derived class while its base is open is allowed; the error comes only when a
        // script uses the class.
        state.beginClass<WaitsForPending>("WaitsForPending").base<Pending>().end();
        try {
            state.doString("return WaitsForPending.anything", "t");
            ADD_FAILURE() << "expected an error";
        } catch (const engine::script::ScriptError& e) {
            EXPECT_NE(std::string(e.what()).find("class Pending is used before its registration ends"),
                      std::string::npos)
                << e.what();
        }
    }
    // The builder has gone out of scope, which closed Pending. The same access now succeeds and
    // reads nil for an unknown member, so the earlier failure was not remembered.
    state.doString("assert(WaitsForPending.anything == nil and tostring(Pending) == 'class Pending')", "t");
    // The failed first use must not leave values behind on the Lua stack.
    EXPECT_EQ(lua_gettop(state.lua()), 0);
}
