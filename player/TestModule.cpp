// Engine.Test: what a game test script calls. The waiting functions (frames, waitUntil,
// the input ones, finish) note here what to wait for; the harness's runner makes them
// yield the script until then, and gives pcall its body, a protected call that may wait.
#include <optional>
#include <tuple>

#include "engine/script/Binding.h"
#include "player/TestHarness.h"

namespace player {

namespace {

struct TestModule {};

// The upvalue of a function, Lua or C: the plain debug library of Lua 5.1 hides those of C
// functions, which tests that read the binding's own tables need.
engine::script::ScriptValue upvalue(const engine::script::ScriptValue& function, int index) {
    lua_State* L = function.ref().mainThread();
    if (!L || function.type() != LUA_TFUNCTION) throw engine::script::ScriptError("upvalue needs a function");
    if (!lua_checkstack(L, 2)) throw engine::script::ScriptError("no Lua stack left");
    function.push(L);
    if (!lua_getupvalue(L, -1, index)) {
        lua_pop(L, 1);
        return {};
    }
    engine::script::ScriptValue value = engine::script::ScriptValue::fromStack(L, -1);
    lua_pop(L, 2);
    return value;
}

TestHarness& harness() {
    TestHarness* h = TestHarness::active();
    if (!h) throw engine::script::ScriptError("Engine.Test runs only in a game test (shellplayer --test)");
    return *h;
}

}  // namespace

void TestHarness::registerModule(engine::script::ScriptState& state) {
    state.beginClass<TestModule>("Engine.Test")
        .staticMethod<[](int frames) { harness().waitFrames(frames); }>("frames")
        .staticMethod<[](engine::script::ScriptFunction condition, std::optional<int> maxFrames) {
            harness().waitUntil(std::move(condition), maxFrames.value_or(kDefaultWaitFrames));
            return true;  // what the script sees is the resumed value: whether the condition was met
        }>("waitUntil")
        .staticMethod<[](float x, float y, std::optional<int> button) {
            harness().click(x, y, button.value_or(0));
        }>("click")
        .staticMethod<[](float x0, float y0, float x1, float y1, std::optional<int> steps) {
            harness().drag(x0, y0, x1, y1, steps.value_or(5));
        }>("drag")
        .staticMethod<[](float x, float y, std::optional<int> button) {
            harness().pointerDown(x, y, button.value_or(0));
        }>("pointerDown")
        .staticMethod<[](float x, float y) { harness().pointerMove(x, y); }>("pointerMove")
        .staticMethod<[](float x, float y, std::optional<int> button) {
            harness().pointerUp(x, y, button.value_or(0));
        }>("pointerUp")
        .staticMethod<[](int code) { harness().key(code); }>("key")
        .staticMethod<[](int code) { harness().keyDown(code); }>("keyDown")
        .staticMethod<[](int code) { harness().keyUp(code); }>("keyUp")
        .staticMethod<[](const std::string& text) { harness().typeText(text); }>("typeText")
        .staticMethod<[](const std::string& name, bool passed, const std::optional<std::string>& message) {
            return harness().check(name, passed, message.value_or(""));
        }>("check")
        .staticMethod<[](const std::string& name, const std::string& reference,
                         std::optional<int> tolerance) {
            return harness().compareScreenshot(name, reference, tolerance.value_or(0));
        }>("compareScreenshot")
        .staticMethod<[](const std::string& path) { harness().screenshot(path); }>("screenshot")
        .staticMethod<[]() { return harness().log(); }>("log")
        .staticMethod<[]() { harness().requestFinish(); }>("finish")
        // The test runner puts its own, which may wait, in place of this one.
        .staticMethod<
            [](const engine::script::ScriptFunction&) -> std::tuple<bool, engine::script::ScriptValue> {
                harness();
                throw engine::script::ScriptError("Engine.Test.pcall is set up by the test runner");
            }>("pcall")
        .staticMethod<&upvalue>("upvalue")
        .readonly<[]() { return harness().frame(); }>("frame")
        .readonly<[]() { return harness().outputFolder(); }>("outputFolder")
        .end();
}

}  // namespace player
