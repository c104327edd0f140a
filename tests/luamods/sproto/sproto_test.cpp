// sproto.core inside a state of the build's runtime: the Lua suite, and the calls that take
// a byte pointer and a size, which only native code can make.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include "sproto_core.h"

namespace {

// One interpreter per test, closed when the test ends, so globals set by one test never reach
// another. Chunks run through the same State do share their globals.
struct State {
    lua_State* L = luaL_newstate();
    State() {
        luaL_openlibs(L);
        lua_pushcfunction(L, luaopen_sproto_core);
        // No results are kept from the call, so later chunks reach the module through the
        // package.loaded entry that its open function makes itself.
        lua_call(L, 0, 0);
        // The test folder goes in front of the default path, so require "schema" looks beside
        // these tests first.
        std::string path = std::string("package.path = '") + SHELL_SOURCE_DIR
                           "/tests/luamods/sproto/?.lua;' .. package.path";
        luaL_dostring(L, path.c_str());
    }
    ~State() { lua_close(L); }
    // Runs a chunk; gives its error text, or "" when it ran.
    std::string run(const char* code) {
        if (luaL_dostring(L, code) == 0) return "";
        // Copied before the pop, because the pointer from lua_tostring is good only while the
        // value stays on the stack.
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
};

TEST(SprotoCore, LuaSuitePasses) {
    State s;
    std::string file = SHELL_SOURCE_DIR "/tests/luamods/sproto/core_test.lua";
    // The suite ends with os.exit(1) on a failure; run it with os.exit turned into an error.
    s.run("os.exit = function(code) error('suite failed with ' .. tostring(code)) end");
    ASSERT_EQ(luaL_loadfile(s.L, file.c_str()), 0) << lua_tostring(s.L, -1);
    // The replaced os.exit raises whatever code it is given, so a failing suite comes back as a
    // nonzero result instead of ending the test process. A passing suite must return without
    // calling os.exit, even with 0.
    ASSERT_EQ(lua_pcall(s.L, 0, 0, 0), 0) << lua_tostring(s.L, -1);
}

TEST(SprotoCore, RegistersItselfForRequire) {
    State s;
    EXPECT_EQ(s.run("assert(package.loaded['sproto.core'] == require 'sproto.core')"), "");
    EXPECT_EQ(s.run("assert(sproto == nil, 'no global')"), "");
}

// Pointer-and-size forms of decode, pack and unpack.
TEST(SprotoCore, DecodesPacksAndUnpacksBytesAtAPointer) {
    State s;
    // core and person have to be globals: the next run is a chunk of its own and cannot see the
    // locals of this one.
    ASSERT_EQ(s.run(R"(
        local schema = require "schema"
        core = require "sproto.core"
        local sp = core.newproto(schema.bundle { types = { { name = "Person", fields = {
            { name = "name", tag = 0, type = "string" }, { name = "age", tag = 1, type = "integer" } } } } })
        person = core.querytype(sp, "Person")
    )"),
              "");
    // The array has 16 bytes but the message takes 15. Below, decode is given all 16 and must
    // report used == 15, leaving the last byte unread.
    const unsigned char wire[] = {0x02, 0x00, 0x00, 0x00, 0x1c, 0x00, 0x05, 0x00,
                                  0x00, 0x00, 'A',  'l',  'i',  'c',  'e',  0xee};
    lua_pushlightuserdata(s.L, const_cast<unsigned char*>(wire));
    lua_setglobal(s.L, "wire");
    // The same bytes again as a full userdata, whose memory belongs to Lua. The loop below puts
    // both kinds of userdata through the same calls.
    void* full = lua_newuserdata(s.L, sizeof wire);
    std::memcpy(full, wire, sizeof wire);
    lua_setglobal(s.L, "boxed");
    EXPECT_EQ(s.run(R"(
        for _, bytes in ipairs { wire, boxed } do
            local t, used = core.decode(person, bytes, 16)
            assert(t.name == "Alice" and t.age == 13 and used == 15, "decoded from a pointer")
            local into = {}
            assert(core.decode(person, bytes, 15, into) == into and into.name == "Alice", "into a table")
            assert(core.pack(bytes, 15) == core.pack(core.unpack(core.pack(bytes, 15))):sub(1, -1))
            assert(core.unpack(core.pack(bytes, 15)):sub(1, 15) == core.unpack(core.pack(bytes, 15)):sub(1, 15))
        end
        local ok, err = pcall(core.decode, person, wire, 3)
        assert(not ok and err:find("decode error"), "a short size is damage")
        ok, err = pcall(core.decode, person, wire, -1)
        assert(not ok, "a negative size is refused")
    )"),
              "");
    const unsigned char packed[] = {0x51, 0x08, 0x03, 0x02, 0x31, 0x19, 0xaa, 0x01};
    lua_pushlightuserdata(s.L, const_cast<unsigned char*>(packed));
    lua_setglobal(s.L, "packed");
    // The Lua escapes are decimal, so \81 is 0x51 and \170 is 0xaa: the literal in the last assert
    // is the packed array itself. That assert also needs packing zero bytes to give an empty
    // string.
    EXPECT_EQ(s.run(R"(
        local plain = core.unpack(packed, 8)
        assert(plain == "\8\0\0\0\3\0\2\0\25\0\0\0\170\1\0\0", "unpacked from a pointer")
        assert(core.pack(plain) == core.pack(packed, 0) .. "\81\8\3\2\49\25\170\1")
    )"),
              "");
}

// A metamethod that calls encode while encode runs gets a buffer of its own.
TEST(SprotoCore, EncodeCalledFromInsideEncode) {
    State s;
    // lazy has no b of its own, so reading it in the outer encode calls the inner one. Both hold
    // 5000 letters, so a shared buffer would have the outer text overwritten or moved, and the
    // result would differ from expected, where the inner encode had finished first.
    EXPECT_EQ(s.run(R"(
        local schema = require "schema"
        local core = require "sproto.core"
        local sp = core.newproto(schema.bundle { types = { { name = "S", fields = {
            { name = "a", tag = 0, type = "string" }, { name = "b", tag = 1, type = "string" } } } } })
        local S = core.querytype(sp, "S")
        local big = string.rep("z", 5000)
        local expected = core.encode(S, { a = big, b = core.encode(S, { a = big }) })
        local lazy = setmetatable({ a = big }, { __index = function(_, k)
            if k == "b" then return core.encode(S, { a = big }) end end })
        assert(core.encode(S, lazy) == expected, "the outer buffer survives the inner call")
    )"),
              "");
}

}  // namespace
