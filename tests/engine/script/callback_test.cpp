// Lua functions where native callbacks are expected, and the callback constructors.
#include "ScriptFixture.h"

namespace es = engine::script;
using es::ScriptError;

namespace {

// Holds one callback of each kind, as the shell's callback hub does.
struct Hub : std::enable_shared_from_this<Hub> {
    // A field is empty until a script assigns a Lua function to it; the binding wraps that
    // function as the native type. Reading an empty field from Lua gives nil, and assigning nil
    // empties it again.
    es::Callback onNothing;
    es::FloatCallback onFloat;
    es::IntCallback onInt;
    es::BoolCallback onBool;
    es::TextCallback onText;
    es::TextPairCallback onTexts;
    es::BytesCallback onBytes;
    std::function<void(engine::Object*)> onObject;  // an engine type, without a constructor

    // Reaches the same field as a write to onFloat, but through method argument conversion, so a
    // wrong type is reported as argument 1 of Hub.setFloat.
    void setFloat(es::FloatCallback f) { onFloat = std::move(f); }
    // Calls whatever was last stored, and does nothing while the field is empty.
    void raiseFloat(float v) {
        if (onFloat) onFloat(v);
    }
};

// Gives every test a state in which Hub is registered and one instance is the Lua global hub.
// Scripts fill its fields and the test body fires them from C++ through the same object.
class CallbackTest : public ScriptFixture {
protected:
    CallbackTest() {
        state.beginClass<Hub>("Hub")
            .constructor<>()
            .var<&Hub::onNothing>("onNothing")
            .var<&Hub::onFloat>("onFloat")
            .var<&Hub::onInt>("onInt")
            .var<&Hub::onBool>("onBool")
            .var<&Hub::onText>("onText")
            .var<&Hub::onTexts>("onTexts")
            .var<&Hub::onBytes>("onBytes")
            .var<&Hub::onObject>("onObject")
            .method<&Hub::setFloat>("setFloat")
            .method<&Hub::raiseFloat>("raiseFloat")
            .end();
        // Needed by onObject: the Lua function receives an engine object and reads o.name, which
        // must be a registered member.
        state.beginClass<engine::Object>("Engine.Object").readonly<&engine::Object::name>("name").end();
        state.setGlobal("hub", hub);
    }
    // The initializer runs before the constructor body, so the object exists by the time the body
    // publishes it as a global.
    std::shared_ptr<Hub> hub = std::make_shared<Hub>();
};

}  // namespace

TEST_F(CallbackTest, LuaFunctionsBecomeNativeCallbacksOfEveryKind) {
    state.doString(R"lua(
        got = {}
        hub.onNothing = function() got.nothing = true end
        hub.onFloat = function(v) got.float = v end
        hub.onInt = function(v) got.int = v end
        hub.onBool = function(v) got.bool = v end
        hub.onText = function(s) got.text = s end
        hub.onTexts = function(a, b) got.texts = a .. "|" .. b end
        hub.onBytes = function(b) got.bytes = b end
        hub.onObject = function(o) got.object = o.name end
    )lua",
                   "t");
    // From here control goes from C++ into Lua. Each function only records its argument in got,
    // and the second script checks them all together.
    hub->onNothing();
    // 0.25 is exact in both float and double, so the plain equality check in Lua holds after
    // widening.
    hub->onFloat(0.25f);
    hub->onInt(-7);
    // Passing false rather than true matters: a lost argument would arrive as nil, which is not
    // equal to false.
    hub->onBool(false);
    hub->onText("héllo");
    hub->onTexts("a", "b");
    // The zero in the middle shows that the length travels with the bytes; a terminated string
    // would stop after the first one.
    const std::uint8_t bytes[] = {1, 0, 255};
    hub->onBytes(es::Bytes(bytes));
    // Lives on the C++ stack and is passed by pointer, so the Lua function keeps only the name and
    // not the object.
    engine::Object named;
    named.setName("thing");
    hub->onObject(&named);
    state.doString(R"lua(
        assert(got.nothing == true)
        assert(got.float == 0.25)
        assert(got.int == -7)
        assert(got.bool == false)
        assert(got.text == "héllo")
        assert(got.texts == "a|b")
        assert(got.bytes == "\1\0\255")
        assert(got.object == "thing")
    )lua",
                   "t");
}

TEST_F(CallbackTest, ConstructorsMakeCallbacksThatCrossBothWays) {
    // The constructed value is used three ways: called directly with 1.5, passed to setFloat, then
    // fired by native code with 2.5. The last value in seen tells which route ran.
    state.doString(R"lua(
        local seen
        local cb = Engine.CallbackFloat.New(function(v) seen = v end)
        assert(string.find(tostring(cb), "Engine.CallbackFloat", 1, true) == 1)
        cb(1.5)                      -- callable from Lua
        assert(seen == 1.5)
        hub:setFloat(cb)             -- and accepted where the native type is expected
        hub:raiseFloat(2.5)
        assert(seen == 2.5)
        local texts = Engine.CallbackTextPair.New(function(a, b) seen = a .. b end)
        texts("x", "y")
        assert(seen == "xy")
        assert(Engine.Callback and Engine.CallbackInt and Engine.CallbackBool and Engine.CallbackText
               and Engine.CallbackBytes)
        expectError = function(pattern, f, ...)
            local ok, m = pcall(f, ...)
            assert(not ok and string.find(m, pattern, 1, true), tostring(m))
        end
        expectError("Engine.CallbackFloat.New: New expects a function", Engine.CallbackFloat.New, nil)
        expectError("Hub.setFloat: argument 1 expected function, got number", hub.setFloat, hub, 5)
        expectError("Engine.CallbackFloat.__call: argument 1 expected number, got string", cb, "x")

        -- A callback made from a Lua function reads back as that function.
        local f = function() end
        hub.onInt = f
        assert(rawequal(hub.onInt, f))
        hub.onInt = nil
        assert(hub.onInt == nil)
    )lua",
                   "t");
    // The nil written by the script must leave the native field empty, not holding a callback that
    // wraps nil.
    EXPECT_FALSE(hub->onInt);
}

TEST_F(CallbackTest, ErrorsReachTheNativeCallerWithTraceback) {
    // The chunk name and the single line of source produce the prefix [string "chunk"]:1: expected
    // below.
    state.doString("hub.onText = function(s) error('bad ' .. s) end", "chunk");
    try {
        hub->onText("input");
        FAIL();
    } catch (const ScriptError& e) {
        // The message holds only the error text with its position; the traceback is kept apart so
        // that callers can show either one.
        EXPECT_EQ(e.message(), "[string \"chunk\"]:1: bad input");
        EXPECT_NE(e.traceback().find("stack traceback:"), std::string::npos);
    }
    // Still registered: the next call runs again.
    EXPECT_THROW(hub->onText("again"), ScriptError);
}

TEST_F(CallbackTest, CallbacksAreCountedReferencesCheckedAgainstTheirState) {
    state.doString("calls = 0 hub.onNothing = function() calls = calls + 1 end", "t");
    // All fifty copies refer to one Lua function, so calling each once raises the same counter to
    // 50.
    std::vector<es::Callback> copies(50, hub->onNothing);
    for (auto& c : copies) c();
    EXPECT_EQ(state.globals().get("calls").toNumber(), 50);
    // Dropping fifty copies must not release the function while the hub's own callback still
    // refers to it; the next call would fail otherwise.
    copies.clear();
    hub->onNothing();

    es::Callback survivor = hub->onNothing;
    state.dispose();
    EXPECT_THROW(survivor(), ScriptError);  // the owner is gone: no call into a closed state
    // Letting go of callbacks after the state has closed must also work, since native owners can
    // outlive it.
    survivor = nullptr;
    hub->onNothing = nullptr;
}
