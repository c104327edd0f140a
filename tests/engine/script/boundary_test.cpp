// What crosses from scripts into native code is checked: numbers against the target
// type, setters against their domain, chunks against being precompiled.
#include <cmath>
#include <cstdint>

#include "ScriptFixture.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Texture.h"
#include "engine/script/bind/EngineBindings.h"

using engine::script::ScriptError;
using engine::script::Wrapping;

namespace {

class BoundaryTest : public ScriptFixture {
protected:
    // Runs after the fixture has built its fresh state, so scripts of each test can name
    // Engine.GameObject and the other tables.
    BoundaryTest() { engine::script::registerEngineClasses(state); }

    // Runs `code` and returns the message of the error it must raise.
    std::string errorOf(const std::string& code) {
        // Only ScriptError counts as the expected failure; another exception type leaves the
        // helper and fails the test by itself.
        try {
            state.doString(code, "case");
        } catch (const ScriptError& e) {
            return e.message();
        }
        // Reached when the code ran without raising. The empty result then makes the caller's
        // search for its expected text fail as well.
        ADD_FAILURE() << code << ": no error";
        return {};
    }
};

struct Refused {
    const char* code;
    // Looked up with find, so a row can hold the full text with class and member, or only an
    // ending such as "got nan".
    const char* message;  // a part of the error the code must raise
};

}  // namespace

TEST_F(BoundaryTest, NumbersOutsideAnIntegerParameterRaiseTheArgumentError) {
    // parent is a Lua global because each errorOf call runs a chunk of its own, which could not
    // see a local. With one child, 0 is the only valid index.
    state.doString(R"lua(
        parent = Engine.GameObject.New("parent").transform
        Engine.GameObject.New("child").transform:SetParent(parent)
    )lua",
                   "setup");
    const std::string expected =
        "Engine.Transform.GetChild: argument 1 expected integer from -2147483648 to 2147483647, got ";
    // 2^32 cut down to 32 bits would be 0, which is a valid child here, so a missing range check
    // would pass without a sign. Lua prints numbers with 14 significant digits, which is why 2^63
    // reads 9.2233720368548e+18.
    const Refused cases[] = {
        {"2^32", "4294967296"}, {"2^63", "9.2233720368548e+18"}, {"1e300", "1e+300"}, {"0/0", "nan"},
        {"math.huge", "inf"},   {"-math.huge", "-inf"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.code);
        std::string message = errorOf(std::string("parent:GetChild(") + c.code + ")");
        EXPECT_NE(message.find(expected + c.message), std::string::npos) << message;
    }
    // In range, a fraction goes toward zero, as native casts do: games pass n / 2.
    state.doString(R"lua(
        assert(parent:GetChild(0).gameObject.name == "child")
        assert(parent:GetChild(0.75).gameObject.name == "child")
        assert(not pcall(parent.GetChild, parent, 1), "in range for int, not for the children")
    )lua",
                   "in range");
}

TEST_F(BoundaryTest, WrappingParametersTakeNumbersModuloTheirWidthAndPlainOnesRefuse) {
    // Codec has no members of its own; it only gives the static functions below a table to live
    // in. The 64-bit result is cast to double because that is the number type the script compares
    // with.
    struct Codec {};
    state.beginClass<Codec>("Codec")
        .staticMethod<[](Wrapping<int32_t> v) { return static_cast<int32_t>(v); }>("int32")
        .staticMethod<[](Wrapping<uint8_t> v) { return static_cast<int>(v); }>("uint8")
        .staticMethod<[](Wrapping<uint32_t> v) { return static_cast<uint32_t>(v); }>("uint32")
        .staticMethod<[](Wrapping<int64_t> v) { return static_cast<double>(static_cast<int64_t>(v)); }>(
            "int64")
        .staticMethod<[](uint32_t v) { return v; }>("plainUint32")
        .staticMethod<[](int16_t v) { return v; }>("plainInt16")
        .end();
    // The fraction goes first, toward zero, and the rest is taken modulo the width: -5.7 gives -5,
    // and 2^32 + 5 gives 5. From 2^31 on, int32 turns negative. 1e20 is a multiple of 256, so
    // uint8 gets 0. 2^64 + 2^12 is the next double above 2^64, so the int64 case loses nothing
    // before it wraps to 2^12.
    state.doString(R"lua(
        local cases = {
            {Codec.int32, 2^32 + 5, 5}, {Codec.int32, 2^31, -2^31}, {Codec.int32, -1, -1},
            {Codec.int32, 5.7, 5}, {Codec.int32, -5.7, -5}, {Codec.int32, -2^32 - 3, -3},
            {Codec.uint8, -1, 255}, {Codec.uint8, 256 + 7, 7}, {Codec.uint8, 1e20, 0},
            {Codec.uint32, -1, 2^32 - 1}, {Codec.uint32, 2^40 + 9, 9},
            {Codec.int64, 2^63, -2^63}, {Codec.int64, -2^63, -2^63}, {Codec.int64, 2^64 + 2^12, 2^12},
            {Codec.plainUint32, 2^32 - 1, 2^32 - 1}, {Codec.plainInt16, -32768, -32768},
        }
        for i, c in ipairs(cases) do
            local got = c[1](c[2])
            assert(got == c[3], "case " .. i .. ": got " .. tostring(got))
        end
    )lua",
                   "wrapping");
    // Not-a-number and infinity have no remainder, so even a wrapping parameter refuses them. The
    // plain types are tried one past an end of their range: -1 and 2^32 for uint32_t, 32768 for
    // int16_t.
    const Refused refused[] = {
        {"Codec.int32(0/0)", "argument 1 expected finite number, got nan"},
        {"Codec.uint8(math.huge)", "argument 1 expected finite number, got inf"},
        {"Codec.plainUint32(-1)", "argument 1 expected integer from 0 to 4294967295, got -1"},
        {"Codec.plainUint32(2^32)", "got 4294967296"},
        {"Codec.plainInt16(32768)", "argument 1 expected integer from -32768 to 32767, got 32768"},
        {"Codec.int32('x')", "argument 1 expected integer, got string"},
    };
    for (const Refused& c : refused) {
        SCOPED_TRACE(c.code);
        std::string message = errorOf(c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
}

TEST_F(BoundaryTest, EngineSettersRefuseValuesOutsideTheirDomain) {
    state.doString(R"lua(
        go = Engine.GameObject.New("target")
        texture = Engine.Texture2D.New(2, 2)
        camera = go:AddComponent(Engine.Camera)
    )lua",
                   "setup");
    // 4294967301 is 2^32 + 5 and would become the valid layer 5 if it were narrowed before the
    // check. 1e300 is an ordinary double but far beyond the largest float. Property errors name
    // only the property, while method errors also give the argument's position.
    const Refused cases[] = {
        {"go.layer = -1", "Engine.GameObject.layer: expected integer from 0 to 31, got -1"},
        {"go.layer = 4294967301", "Engine.GameObject.layer: expected integer from 0 to 31, got 4294967301"},
        {"go.layer = 0/0", "got nan"},
        {"texture.filterMode = 99", "Engine.Texture2D.filterMode: expected integer from 0 to 2, got 99"},
        {"texture.wrapMode = -7", "Engine.Texture2D.wrapMode: expected integer from 0 to 1, got -7"},
        {"Engine.Screen.SetResolution(1e300, 1)",
         "Engine.Screen.SetResolution: argument 1 expected integer from 1 to 16384, got 1e+300"},
        {"Engine.Screen.SetResolution(640, 0)", "argument 2 expected integer from 1 to 16384, got 0"},
        {"Engine.Screen.orientation = 5", "Engine.Screen.orientation: expected integer from 0 to 4, got 5"},
        {"camera.depth = 1e300", "Engine.Camera.depth: expected number within float range, got 1e+300"},
    };
    for (const Refused& c : cases) {
        SCOPED_TRACE(c.code);
        std::string message = errorOf(c.code);
        EXPECT_NE(message.find(c.message), std::string::npos) << message;
    }
    // Nothing refused was stored; values in the domain are.
    engine::GameObject* go = engine::GameObject::find("target");
    // The native object is read directly, so the result doesn't depend on the script getters.
    ASSERT_NE(go, nullptr);
    EXPECT_EQ(go->layer(), 0);
    // SetResolution(640, 0) had a valid width, so the unchanged 1920 also shows that a call with
    // one bad argument applies none of them.
    EXPECT_EQ(engine_.screen().width(), 1920);
    // These values sit inside the limits that refused the rows above, 31 being the last valid
    // layer. cullingMask is treated differently from layer: it keeps the 32 bits of 0xFFFFFFFF and
    // reads them back as the signed number -1.
    state.doString(R"lua(
        go.layer = 31
        texture.wrapMode = 1
        Engine.Screen.SetResolution(640, 480)
        camera.cullingMask = 0xFFFFFFFF  -- a bit pattern: every layer
        assert(camera.cullingMask == -1)
        assert(texture.wrapMode == 1)
    )lua",
                   "in domain");
    EXPECT_EQ(go->layer(), 31);
    EXPECT_EQ(engine_.screen().width(), 640);
}

TEST_F(BoundaryTest, PrecompiledChunksAreRefusedByEveryLoad) {
    // The folder goes on the search path, so doFile and require find its files by bare name; its
    // destructor removes them when the test ends.
    TempFolder folder;
    state.loader().addSearchPath(folder.path());
    state.doString("dumped = string.dump(function() return 'ran' end)", "dump");
    // Bytecode contains zero bytes, so it is carried as a std::string with its length, not as a C
    // string.
    std::string binary = *state.globals().get("dumped").toString();
    // Precompiled Lua chunks start with the escape byte. Without this check, the refusals below
    // could come from a dump that isn't a binary chunk at all.
    ASSERT_EQ(binary[0], '\x1b');
    folder.write("Binary.lua", binary);
    folder.write("Text.lua", "return 'text ran', ...");

    try {
        state.doString(binary, "LuaState");
        ADD_FAILURE() << "a binary chunk ran";
    } catch (const ScriptError& e) {
        EXPECT_NE(e.message().find("precompiled chunks are refused"), std::string::npos) << e.message();
    }
    EXPECT_THROW(state.doFile("Binary.lua"), ScriptError);

    state.setGlobal("folder", folder.path());
    // refused covers both ways of failing: loadstring, load and loadfile return nil and a message,
    // while pcall returns false and a message. The pieces are cut after three bytes, so the
    // four-byte signature is never whole in one piece. table.remove on the emptied list yields
    // nil, which tells load that the input has ended.
    state.doString(R"lua(
        local function refused(ok, message)
            return not ok and string.find(tostring(message), "precompiled", 1, true) ~= nil
        end
        assert(refused(loadstring(dumped)), "loadstring")
        assert(refused(load(dumped)), "load of a string")
        local pieces = {dumped:sub(1, 3), dumped:sub(4)}
        assert(refused(load(function() return table.remove(pieces, 1) end)), "load of pieces")
        assert(refused(loadfile(folder .. "Binary.lua")), "loadfile")
        assert(refused(pcall(dofile, folder .. "Binary.lua")), "dofile")
        assert(refused(pcall(require, "Binary")), "require")

        -- Text loads as before.
        assert(loadstring("return 1 + 1")() == 2)
        local parts = {"return ", "'pie", "ces'"}
        assert(load(function() return table.remove(parts, 1) end, "=parts")() == "pieces")
        assert(loadfile(folder .. "Text.lua")("x") == "text ran")
        assert(dofile(folder .. "Text.lua") == "text ran")
        local f, message = loadstring("return +", "=broken")
        assert(f == nil and message:find("broken"), message)
    )lua",
                   "loads");
}
