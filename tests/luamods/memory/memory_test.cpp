// Runs module scripts while allocations fail from the Nth on, for every N until a run needs no
// more: a run must end in success or in the error "not enough memory", and leave no block behind.
// The modules' allocations go through the wrappers below (the test links with --wrap); with PUC
// Lua the state's own do too, so Lua's errors in the middle of the modules' work are covered.
extern "C" {
#include <lauxlib.h>
#include <lua.h>
#include <lualib.h>
}

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "luamods/pb/pb.h"
#include "luamods/sproto/sproto_core.h"

namespace {

long gAllowed = -1;  // allocations left before they fail; -1: never fail
bool gFailed = false;
long gLive = 0;  // blocks taken through the wrappers and not yet freed

bool allowAllocation() {
    if (gAllowed < 0) return true;
    if (gAllowed == 0) {
        gFailed = true;
        return false;
    }
    --gAllowed;
    return true;
}

}  // namespace

extern "C" {
void* __real_malloc(size_t size);
void* __real_calloc(size_t n, size_t size);
void* __real_realloc(void* p, size_t size);
void __real_free(void* p);
void __wrap_free(void* p);

void* __wrap_malloc(size_t size) {
    void* p = allowAllocation() ? __real_malloc(size) : nullptr;
    if (p) ++gLive;
    return p;
}

void* __wrap_calloc(size_t n, size_t size) {
    void* p = allowAllocation() ? __real_calloc(n, size) : nullptr;
    if (p) ++gLive;
    return p;
}

void* __wrap_realloc(void* old, size_t size) {
    if (!old) return __wrap_malloc(size);
    if (size == 0) {
        __wrap_free(old);
        return nullptr;
    }
    return allowAllocation() ? __real_realloc(old, size) : nullptr;
}

void __wrap_free(void* p) {
    if (p) --gLive;
    __real_free(p);
}
}

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    bool ok = false;
    std::string error;
    bool failed = false;  // an allocation was refused
    long leaked = 0;
};

Outcome runWithBudget(const std::string& script, const std::string& set, long allowed) {
    Outcome out;
    long before = gLive;
    lua_State* L = luaL_newstate();
    if (!L) return out;
    luaL_openlibs(L);
    lua_getglobal(L, "package");
    lua_getfield(L, -1, "preload");
    lua_pushcfunction(L, luaopen_pb);
    lua_setfield(L, -2, "pb");
    lua_pushcfunction(L, luaopen_sproto_core);
    lua_setfield(L, -2, "sproto.core");
    lua_pop(L, 2);
    lua_pushlstring(L, set.data(), set.size());
    lua_setglobal(L, "set");
    if (luaL_loadstring(L, script.c_str()) != 0) {
        out.error = lua_tostring(L, -1);
        lua_close(L);
        return out;
    }
    gFailed = false;
    gAllowed = allowed;
    int rc = lua_pcall(L, 0, 0, 0);
    gAllowed = -1;
    out.failed = gFailed;
    out.ok = rc == 0;
    if (!out.ok) out.error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_close(L);
    out.leaked = gLive - before;
    return out;
}

// Runs the script with 0, 1, 2, ... allocations allowed until it succeeds untouched.
void expectRaisesAndFrees(const std::string& script) {
    std::string set = readFile(PB_TEST_SET);
    ASSERT_FALSE(set.empty());
    Outcome whole = runWithBudget(script, set, -1);
    ASSERT_TRUE(whole.ok) << whole.error;
    int raised = 0;
    for (long allowed = 0;; ++allowed) {
        Outcome run = runWithBudget(script, set, allowed);
        ASSERT_EQ(run.leaked, 0) << "blocks left behind with " << allowed << " allocations allowed";
        if (!run.failed) {
            EXPECT_TRUE(run.ok) << run.error;
            break;
        }
        if (!run.ok) {
            EXPECT_NE(run.error.find("not enough memory"), std::string::npos)
                << "with " << allowed << " allocations allowed: " << run.error;
            ++raised;
        }
    }
    EXPECT_GT(raised, 0);
}

TEST(LuaModulesMemory, PbLoadEncodeDecodeBuffersAndSlicesRaise) {
    expectRaisesAndFrees(R"(
        local pb = require "pb"
        local buffer = require "pb.buffer"
        assert(pb.load(set))
        local t = {f_string = string.rep("x", 3000), r_int32 = {}, f_item = {id = 1, name = "n"},
                   r_item = {{id = 2}, {id = 3, name = string.rep("y", 300)}}, m_str_int = {a = 1, b = 2}}
        for i = 1, 400 do t.r_int32[i] = i * 1000 end
        local bytes = pb.encode("t3.All", t)
        assert(pb.decode("t3.All", bytes).f_item.id == 1)
        local b = buffer.new()
        b:pack("v(s)#", 1, string.rep("z", 5000), 1)
        assert(#b:result() > 5000)
        local s = require("pb.slice").new(bytes)
        s:reset(bytes, 2)
        assert(#s == #bytes - 1)
    )");
}

TEST(LuaModulesMemory, SprotoRaises) {
    // The schema lives until deleteproto; everything that can fail runs protected in between.
    expectRaisesAndFrees(R"(
        local core = require "sproto.core"
        local schema = dofile(")" SHELL_SOURCE_DIR R"(/tests/luamods/sproto/schema.lua")
        local bundle = schema.bundle{types = {{name = "P", fields = {
            {name = "a", tag = 0, type = "integer"}, {name = "s", tag = 1, type = "string"}}}}}
        local function use(sp)
            local P = core.querytype(sp, "P")
            local bytes = core.encode(P, {a = 1, s = string.rep("x", 5000)})
            assert(core.decode(P, bytes).a == 1)
            assert(#core.unpack(core.pack(string.rep("\0\1", 3000))) == 6000)
        end
        local sp = core.newproto(bundle)
        assert(sp, "schema loads")
        local ok, err = pcall(use, sp)
        core.deleteproto(sp)
        assert(ok, err)
    )");
}

}  // namespace
