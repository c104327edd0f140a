// Runs module scripts while allocations fail from the Nth on, for every N until a run needs no
// more: a run must end in success or in the error "not enough memory", and leave no block behind.
// Where a module promises to stay usable after the error, the script also runs with only the Nth
// allocation failing, catches the error, carries on and must end as an untouched run does.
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
#include "luamods/pbc/protobuf_c.h"
#include "luamods/sproto/sproto_core.h"

namespace {

long gAllowed = -1;      // allocations left before they fail; -1: never fail
bool gFailOnce = false;  // only the one allocation at gAllowed == 0 fails
bool gFailed = false;
long gLive = 0;  // blocks taken through the wrappers and not yet freed

bool allowAllocation() {
    if (gAllowed < 0) return true;
    if (gAllowed == 0) {
        gFailed = true;
        if (gFailOnce) gAllowed = -1;
        return false;
    }
    --gAllowed;
    return true;
}

}  // namespace

// The linker's --wrap gives these symbols their names.
// NOLINTBEGIN(bugprone-reserved-identifier)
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
// NOLINTEND(bugprone-reserved-identifier)

namespace {

std::string readFile(const char* path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Outcome {
    bool ok = false;
    std::string error;
    std::string result;   // the script's global RESULT, when it sets one
    bool failed = false;  // an allocation was refused
    long leaked = 0;
};

enum class Failing { FromNth, OnlyNth };

Outcome runWithBudget(const std::string& script, const std::string& set, long allowed, Failing failing) {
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
    lua_pushcfunction(L, luaopen_protobuf_c);
    lua_setfield(L, -2, "protobuf.c");
    lua_pop(L, 2);
    lua_pushlstring(L, set.data(), set.size());
    lua_setglobal(L, "set");
    lua_pushstring(L, PBC_WRAPPER_DIR);
    lua_setglobal(L, "WRAPPER_DIR");
    if (luaL_loadstring(L, script.c_str()) != 0) {
        out.error = lua_tostring(L, -1);
        lua_close(L);
        return out;
    }
    gFailed = false;
    gFailOnce = failing == Failing::OnlyNth;
    gAllowed = allowed;
    int rc = lua_pcall(L, 0, 0, 0);
    gAllowed = -1;
    out.failed = gFailed;
    out.ok = rc == 0;
    if (!out.ok) out.error = lua_isstring(L, -1) ? lua_tostring(L, -1) : "(not a string)";
    lua_getglobal(L, "RESULT");
    if (lua_isstring(L, -1)) out.result = lua_tostring(L, -1);
    lua_close(L);
    out.leaked = gLive - before;
    return out;
}

// Runs the script with 0, 1, 2, ... allocations allowed until it succeeds untouched. A run that
// succeeds must give the untouched run's RESULT.
void expectRaisesAndFrees(const std::string& script, Failing failing = Failing::FromNth) {
    std::string set = readFile(PB_TEST_SET);
    ASSERT_FALSE(set.empty());
    Outcome whole = runWithBudget(script, set, -1, failing);
    ASSERT_TRUE(whole.ok) << whole.error;
    int raised = 0;
    for (long allowed = 0;; ++allowed) {
        Outcome run = runWithBudget(script, set, allowed, failing);
        ASSERT_EQ(run.leaked, 0) << "blocks left behind with " << allowed << " allocations allowed";
        if (!run.failed) {
            EXPECT_TRUE(run.ok) << run.error;
            break;
        }
        if (!run.ok) {
            EXPECT_NE(run.error.find("not enough memory"), std::string::npos)
                << "with " << allowed << " allocations allowed: " << run.error;
            ++raised;
        } else {
            EXPECT_EQ(run.result, whole.result) << "with allocation " << allowed << " failing";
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

// A schema with every part registration handles: nested and enum types, a packed array, defaults,
// an extension, and a second file depending on the first; used through the test game's wrapper.
const char* const kPbcScript = R"(
    package.path = WRAPPER_DIR .. "/?.lua;" .. package.path
    local protobuf = require "protobuf"
    local c = protobuf.c
    local function field(name, number, label, type, extra)
        local f = {name = name, number = number, label = "LABEL_" .. label, type = "TYPE_" .. type}
        for k, v in pairs(extra or {}) do f[k] = v end
        return f
    end
    local set = protobuf.encode("google.protobuf.FileDescriptorSet", {file = {
        {name = "mem.proto", package = "mem",
         enum_type = {{name = "Kind", value = {{name = "A", number = 1}, {name = "B", number = 2}}}},
         message_type = {
            {name = "Item", field = {field("id", 1, "OPTIONAL", "INT32"),
                                     field("name", 2, "OPTIONAL", "STRING", {default_value = "none"})}},
            {name = "Bag", field = {
                field("items", 1, "REPEATED", "MESSAGE", {type_name = ".mem.Item"}),
                field("scores", 2, "REPEATED", "INT32", {options = {packed = true}}),
                field("kind", 3, "OPTIONAL", "ENUM", {type_name = "Kind", default_value = "B"}),
                field("note", 4, "OPTIONAL", "STRING"),
                field("inner", 5, "OPTIONAL", "MESSAGE", {type_name = "Inner"})},
             nested_type = {{name = "Inner", field = {field("x", 1, "OPTIONAL", "DOUBLE")}}}}},
         extension = {field("bonus", 100, "OPTIONAL", "INT32", {extendee = "Item"})}},
        {name = "uses.proto", package = "uses", dependency = {"mem.proto"},
         message_type = {{name = "Box", field = {field("bag", 1, "OPTIONAL", "MESSAGE", {type_name = ".mem.Bag"})}}}},
    }})
    REGISTER(protobuf, set)
    local bag = {items = {}, scores = {}, kind = "A", note = string.rep("n", 3000), inner = {x = 1.5}}
    for i = 1, 12 do bag.items[i] = {id = i, name = "item" .. i, ["mem.bonus"] = i} end
    for i = 1, 100 do bag.scores[i] = i * 1000 end
    local bytes = protobuf.encode("uses.Box", {bag = bag})
    local back = protobuf.extract(protobuf.decode("uses.Box", bytes)).bag
    assert(#back.items == 12 and back.items[12].name == "item12" and back.items[12]["mem.bonus"] == 12)
    assert(#back.scores == 100 and back.inner.x == 1.5 and back.kind == "A")
    -- field by field; sub-messages decode on first read, absent fields read their defaults
    local m = protobuf.rmessage("mem.Bag", protobuf.encode("mem.Bag", bag))
    local item = c._rmessage_message(m, "items", 11)
    local empty = protobuf.rmessage("mem.Bag", "")
    local defaults = c._rmessage_string(empty, "kind", 0) ..
                     c._rmessage_string(c._rmessage_message(m, "items", 12), "name", 0)
    -- patterns, packed arrays included; their bytes are in field order
    local itemBytes = protobuf.pack("mem.Item id name", 7, string.rep("p", 2000))
    local bagBytes = protobuf.pack("mem.Bag scores note", bag.scores, "x")
    local id, name = protobuf.unpack("mem.Item id name", itemBytes)
    local scores, note = protobuf.unpack("mem.Bag scores note", bagBytes)
    -- no bytes of a table encode: their field order follows pairs, which may differ by state
    RESULT = table.concat({#bytes, back.items[5].name, back.items[5]["mem.bonus"], back.scores[100], back.inner.x,
                           c._rmessage_size(m, "items"), c._rmessage_integer(item, "id", 0), defaults,
                           itemBytes, bagBytes, id, #name, #scores, scores[100], note}, "|")
)";

TEST(LuaModulesMemory, PbcRegisterEncodeDecodeAndPatternsRaise) {
    expectRaisesAndFrees(std::string("function REGISTER(protobuf, set) protobuf.register(set) end") +
                         kPbcScript);
}

TEST(LuaModulesMemory, PbcEnvironmentStaysUsableAfterAFailedRegister) {
    // The types a registration that ran out left are used, then the registration is repeated: it
    // must give what one whole registration gives.
    expectRaisesAndFrees(std::string(R"(
        function REGISTER(protobuf, set)
            local ok, err = pcall(protobuf.register, set)
            if not ok then
                assert(err:find("not enough memory"), err)
                -- what got in is usable before the retry (each call may still raise)
                pcall(protobuf.encode, "mem.Bag", {note = "x", kind = "A", items = {{id = 1, name = "n"}}})
                pcall(function() return protobuf.extract(protobuf.decode("mem.Bag", "\10\2\8\1\34\1x")) end)
                protobuf.register(set)
            end
        end)") + kPbcScript,
                         Failing::OnlyNth);
}

}  // namespace
