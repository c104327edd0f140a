// Class registration seen from Lua: naming, bases, overloads, variables, errors,
// identity, destroyed engine objects and the exception boundary.
#include "ScriptFixture.h"
#include "engine/core/Behaviour.h"
#include "engine/core/GameObject.h"

using engine::script::ScriptError;
using engine::script::ScriptFunction;

namespace {

// Constructors count up and the destructor counts down. Tests compare it with absolute numbers
// such as 10 and 0, so a test that left a counter alive would upset the ones after it.
int liveCounters = 0;

struct Counter : std::enable_shared_from_this<Counter> {
    Counter() { ++liveCounters; }
    explicit Counter(int v) : value(v) { ++liveCounters; }
    // NOLINTNEXTLINE(bugprone-copy-constructor-init): a copy is a new object with its own ownership
    Counter(const Counter& o) : std::enable_shared_from_this<Counter>(), value(o.value), label(o.label) {
        ++liveCounters;
    }
    virtual ~Counter() { --liveCounters; }

    void add(int n) { value += n; }
    int get() const { return value; }
    // Needs an existing shared_ptr owner; on an object without one, shared_from_this throws
    // std::bad_weak_ptr.
    std::shared_ptr<Counter> self() { return shared_from_this(); }
    int doubled() const { return value * 2; }
    // Integer division drops the odd half: setting 7 stores 3, and doubled then reads 6.
    void setDoubled(int v) { value = v / 2; }
    // The prefixes tell which overload ran: 3 gives "int 3", "a" gives "text a", and the pair 1, 2
    // gives "pair 3".
    std::string pickInt(int n) const { return "int " + std::to_string(n); }
    std::string pickText(const std::string& s) const { return "text " + s; }
    std::string pickPair(int a, int b) const { return "pair " + std::to_string(a + b); }

    int value = 0;
    std::string label = "counter";
    const int serial = 7;

    static inline int instances = 0;
    static inline std::string version = "1.0";
    static std::string platform() { return "desktop"; }
    // A sum here and a mean below make the chosen overload visible: 1 and 3 give 4 from this one
    // and 2 from the other.
    static int randomInt(int a, int b) { return a + b; }
    static double randomFloat(double a, double b) { return (a + b) / 2; }
};

struct Special : Counter {
    void twice() { value *= 2; }
};

// Runs its destructor into a counter, so tests can see that it ran.
int trackersAlive = 0;
struct Tracker {
    Tracker() { ++trackersAlive; }
    ~Tracker() { --trackersAlive; }
};

struct Thrower {
    static int explode(const std::string& text) {
        // Its destructor runs only if the exception unwinds this frame. Were a Lua error to jump
        // over the frame instead, trackersAlive would stay above zero.
        Tracker t;
        std::string copy = text + std::string(64, '!');  // heap-allocated: leaks if unwinding skipped it
        throw std::runtime_error("native failure: " + text);
    }
    // Passes 1 to the script and adds the 100 held characters, so a function that returns its
    // argument gives 101. When the script fails, the error crosses this frame, and both locals
    // have to be destroyed on the way.
    static int callBack(const ScriptFunction& f) {
        Tracker t;
        std::string held(100, 'x');
        return f.call<int>(1) + static_cast<int>(held.size());
    }
    static void takesTwo(const std::string& first, int second) { (void)first, (void)second; }
};

class Probe : public engine::Behaviour {
public:
    const char* typeName() const override { return "Probe"; }
    int hits = 0;
    void hit() { ++hits; }
    void hitBy(int n) { hits += n; }
    // Adds the length of the name, so "abc" counts as 3 and can be told from the integer overload
    // by its total.
    void hitByName(const std::string& name) { hits += static_cast<int>(name.size()); }
};

void registerTestClasses(engine::script::ScriptState& state) {
    // The dots in the name make nested tables, Test and Deep. Several functions given to one
    // method or staticMethod become overloads under a single Lua name, and a lambda that takes the
    // object first serves as a method. Only an int constructor is registered here, whereas Special
    // below registers the default one.
    state.beginClass<Counter>("Test.Deep.Counter")
        .constructor<int>()
        .method<&Counter::add>("add")
        .method<&Counter::get>("get")
        .method<&Counter::self>("self")
        .method<&Counter::pickInt, &Counter::pickText, &Counter::pickPair>("pick")
        .method<[](const Counter& c, int n) { return c.value + n; }>("plus")
        .var<&Counter::value>("value")
        .var<&Counter::label>("label")
        .readonly<&Counter::serial>("serial")
        .property<&Counter::doubled, &Counter::setDoubled>("doubled")
        .var<&Counter::instances>("instances")
        .readonly<&Counter::version>("version")
        .staticMethod<&Counter::platform>("platform")
        .staticMethod<&Counter::randomInt, &Counter::randomFloat>("Random")
        .constant("LIMIT", 30)
        .constant("ByteMode", false)
        .end();
    state.beginClass<Special>("Special")
        .base<Counter>()
        .constructor<>()
        .method<&Special::twice>("twice")
        .end();
    state.beginClass<Thrower>("Thrower")
        .staticMethod<&Thrower::explode>("explode")
        .staticMethod<&Thrower::callBack>("callBack")
        .staticMethod<&Thrower::takesTwo>("takesTwo")
        .end();
    state.beginClass<engine::Object>("Engine.Object")
        .property<&engine::Object::name, &engine::Object::setName>("name")
        .readonly<&engine::Object::instanceId>("instanceId")
        .end();
    // Registers no members of its own; what scripts read on a game object, such as name, comes
    // through the Engine.Object base.
    state.beginClass<engine::GameObject>("Engine.GameObject").base<engine::Object>().end();
    // Probe derives from Behaviour in C++ but names Engine.Object as its script base, so a base
    // need not be the direct parent.
    state.beginClass<Probe>("Probe")
        .base<engine::Object>()
        .method<&Probe::hit>("hit")
        .method<&Probe::hitBy, &Probe::hitByName>("hitBy")
        .readonly<&Probe::hits>("hits")
        .end();
}

class ClassTest : public ScriptFixture {
protected:
    // expectError is a global so that chunks run later can call it. It searches for plain text, so
    // brackets and dots in the expected message match literally, and it returns the message for
    // closer checks.
    ClassTest() {
        registerTestClasses(state);
        state.doString(
            "function expectError(pattern, f, ...)\n"
            "  local ok, message = pcall(f, ...)\n"
            "  assert(not ok, 'expected an error matching ' .. pattern)\n"
            "  assert(string.find(message, pattern, 1, true), 'error was: ' .. tostring(message))\n"
            "  return message\n"
            "end",
            "support");
    }
};

}  // namespace

TEST_F(ClassTest, RegistrationNamingAndMembersFromLua) {
    runScript("class_members.lua");
}

TEST_F(ClassTest, ErrorsNameClassMemberAndExpectation) {
    runScript("class_errors.lua");
}

TEST_F(ClassTest, PlainObjectsAreSharedWithNativeOwners) {
    auto kept = std::make_shared<Counter>(5);
    state.setGlobal("kept", kept);
    // add(1) turns 5 into 6 on the very object native code holds, and self() gives the script one
    // more reference to that object.
    state.doString("kept:add(1)  fromLua = Test.Deep.Counter.New(9)  same = kept:self()", "t");
    EXPECT_EQ(kept->value, 6);
    auto fromLua = state.globals().get("fromLua");
    std::shared_ptr<Counter> held;
    {
        // Takes a native owner out of the Lua value: push the reference, read the shared_ptr from
        // the top of the stack, then pop it so the stack is left as it was.
        lua_State* L = state.lua();
        fromLua.push(L);
        held = engine::script::Stack<std::shared_ptr<Counter>>::check(L, -1);
        lua_pop(L, 1);
    }
    // This reference would keep the Lua value reachable just as the globals do, so it has to go
    // before the collection.
    fromLua.release();
    state.doString("fromLua = nil kept = nil same = nil", "t");
    state.collectGarbage();
    ASSERT_TRUE(held);
    EXPECT_EQ(held->value, 9);  // still alive: native holds it
    // The collected box gave up its share, leaving the native pointer as the only owner.
    EXPECT_EQ(kept.use_count(), 1);
    held.reset();
    kept.reset();
    EXPECT_EQ(liveCounters, 0);
}

TEST_F(ClassTest, OneUserdataPerObjectSoIdentityHolds) {
    auto kept = std::make_shared<Counter>();
    auto* go = engine::GameObject::create("Hero");
    // One shared_ptr and one engine object are each pushed twice under different names, which
    // covers both kinds of ownership.
    state.setGlobal("a", kept);
    state.setGlobal("b", kept);
    state.setGlobal("g1", go);
    state.setGlobal("g2", go);
    state.doString(R"lua(
        assert(rawequal(a, b) and rawequal(a, a:self()))
        assert(rawequal(g1, g2) and g1 == g2)
        local seen = {[a] = "counter", [g1] = "hero"}
        assert(seen[b] == "counter" and seen[g2] == "hero")
        assert(tostring(g1) == "Hero (Engine.GameObject)", tostring(g1))
        assert(string.find(tostring(a), "Test.Deep.Counter: ", 1, true) == 1)
        assert(g1.name == "Hero")
        g1.name = "Renamed"
    )lua",
                   "t");
    EXPECT_EQ(go->name(), "Renamed");
    // The cache is weak: once Lua drops its references the box goes, and a new one comes.
    state.doString("a, b = nil, nil collectgarbage()", "t");
    state.setGlobal("c", kept);
    // One count is kept and the other is the new box. A first box that was still alive would make
    // it three.
    EXPECT_EQ(kept.use_count(), 2);
}

TEST_F(ClassTest, DestroyedEngineObjectsRaiseWhenUsed) {
    auto* go = engine::GameObject::create("Holder");
    Probe* probe = go->addComponent<Probe>();
    state.setGlobal("probe", probe);
    state.setGlobal("go", go);
    // 1 from hit, 2 from the integer and 3 from the length of "abc" make 6.
    state.doString("probe:hit() probe:hitBy(2) probe:hitBy('abc') assert(probe.hits == 6)", "t");
    EXPECT_EQ(probe->hits, 6);
    // The component goes with its object, and no frame is stepped in between: the script's handles
    // must report the loss at once.
    engine::GameObject::destroy(go);
    // An overloaded method says "destroyed" to a call one of its overloads takes, and names
    // the arguments when none takes them.
    state.doString(R"lua(
        expectError("attempt to use a destroyed Probe", function() probe:hit() end)
        expectError("Probe.hitBy: attempt to use a destroyed Probe", function() probe:hitBy(2) end)
        expectError("Probe.hitBy: attempt to use a destroyed Probe", function() probe:hitBy("abc") end)
        expectError("Probe.hitBy: no overload takes (boolean)", function() probe:hitBy(true) end)
        expectError("Probe.hits: attempt to use a destroyed Probe", function() return probe.hits end)
        expectError("destroyed", function() return go.name end)
        assert(tostring(go) == "Engine.GameObject (destroyed)", tostring(go))
    )lua",
                   "t");
    // Pushed again after destruction, it reads as absent.
    state.setGlobal("again", static_cast<engine::Object*>(probe));
    state.doString("assert(again == nil)", "t");
}

TEST_F(ClassTest, ExceptionsStopAtTheBoundaryAfterDestructorsRan) {
    state.doString(R"lua(
        local message = expectError("Thrower.explode: native failure: boom",
                                    function() local r = Thrower.explode("boom") return r end)
        assert(string.find(message, "^%[string \"t\"%]:%d+:"), message)
        expectError("Thrower.takesTwo: argument 2 expected integer, got string",
                    Thrower.takesTwo, string.rep("long text ", 10), "x")
        expectError("Thrower.callBack: [string \"t\"]:8: inner failure", Thrower.callBack,
                    function(n) error("inner failure") end)
        assert(Thrower.callBack(function(n) return n end) == 101)
    )lua",
                   "t");
    // Covers the throwing call, the failed callback and the successful one. The empty stack below
    // shows that the errors left no values behind either.
    EXPECT_EQ(trackersAlive, 0);
    EXPECT_EQ(lua_gettop(state.lua()), 0);
}

TEST_F(ClassTest, ObjectsLeftInLuaAreReleasedWhenTheStateCloses) {
    // Each counter gets its own global name, so all ten stay reachable and none can be collected
    // before the state closes.
    state.doString("for i = 1, 10 do _G['c' .. i] = Test.Deep.Counter.New(i) end", "t");
    EXPECT_EQ(liveCounters, 10);
    state.dispose();
    EXPECT_EQ(liveCounters, 0);
}

namespace {
struct Early {
    static int one() { return 1; }
    static int two() { return 2; }
};
struct Late {
    static int three() { return 3; }
};
}  // namespace

TEST_F(ClassTest, ClassesRegisteredAtTheSameTimeKeepTheirOwnMembers) {
    {
        // This registration stays open while Late is begun and ended, then receives another
        // member. If open registrations shared one current class, two would end up in Late or be
        // lost. No end() is called on early; it leaves scope with the block, before the script
        // looks.
        auto early = state.beginClass<Early>("Mixed.Early");
        early.staticMethod<&Early::one>("one");
        state.beginClass<Late>("Mixed.Late").staticMethod<&Late::three>("three").end();
        early.staticMethod<&Early::two>("two");
    }
    state.doString(
        "assert(Mixed.Early.one() == 1 and Mixed.Early.two() == 2 and Mixed.Early.three == nil)\n"
        "assert(Mixed.Late.three() == 3 and Mixed.Late.one == nil and Mixed.Late.two == nil)",
        "mixed");
}

namespace {
// Every N makes a distinct C++ type, so one template supplies as many separate classes as the
// batch needs.
template <int N>
struct Numbered {
    static int number() { return N; }
};
}  // namespace

TEST_F(ClassTest, ClassesOfABatchLandInTheirNamespaces) {
    {
        // The batch stays open until the block ends, and the script runs after that.
        // Batch.Inner.Five comes after classes that belong elsewhere, so each class must find its
        // table by its own name, not by that of its predecessor. Loose has no dots and becomes a
        // global.
        auto batch = state.beginClassBatch();
        state.beginClass<Numbered<1>>("Batch.Inner.One").staticMethod<&Numbered<1>::number>("number").end();
        state.beginClass<Numbered<2>>("Batch.Inner.Two").staticMethod<&Numbered<2>::number>("number").end();
        state.beginClass<Numbered<3>>("Batch.Three").staticMethod<&Numbered<3>::number>("number").end();
        state.beginClass<Numbered<4>>("Loose").staticMethod<&Numbered<4>::number>("number").end();
        state.beginClass<Numbered<5>>("Batch.Inner.Five").staticMethod<&Numbered<5>::number>("number").end();
    }
    state.doString(
        "assert(Batch.Inner.One.number() == 1 and Batch.Inner.Two.number() == 2)\n"
        "assert(Batch.Three.number() == 3 and Loose.number() == 4 and Batch.Inner.Five.number() == 5)\n"
        "assert(tostring(Batch.Inner.Five) == 'class Batch.Inner.Five')",
        "batch");
}
