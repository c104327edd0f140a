/*
 * Feeds one small hand-written API dump to the shellapi generators and checks what comes back:
 * annotation files that a real Lua state has to load and run, and a Markdown page searched for
 * expected rows. The annotation test runs the base class's file before the derived one in one
 * shared state, then looks the declared functions up there. Malformed dumps go through the same
 * entry point and must end in an exception whose message tells what is wrong.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "engine/script/Lua.h"
#include "tools/shellapi/ApiFiles.h"

namespace {

using nlohmann::json;

// Names a generator can get wrong: a keyword, a space, a class below two namespaces with a
// base, overloads, an operator, a kind that names no class.
const json kDump = json::parse(R"dump({
  "platform": "desktop",
  "classes": [
    {"name": "Odd", "kind": "class", "base": null, "new": true,
     "functions": [
       {"name": "New", "static": true, "overloads": [{"args": [], "returns": ["Odd"]}]},
       {"name": "end", "static": true, "overloads": [{"args": ["integer?"], "returns": []}]},
       {"name": "weird name", "static": false, "overloads": [{"args": ["string (bytes)"], "returns": ["boolean"]}]},
       {"name": "pick", "static": false, "overloads": [{"args": ["integer"], "returns": ["integer"]},
                                                     {"args": ["string"], "returns": ["integer", "string"]}]}],
     "metamethods": [{"name": "__add", "static": false, "overloads": [{"args": ["Odd"], "returns": ["Odd"]}]},
                     {"name": "__eq", "static": false, "overloads": [{"args": ["Odd"], "returns": ["boolean"]}]}],
     "variables": [{"name": "then", "static": false, "type": "N6engine7UnknownE"}],
     "readonly": [{"name": "Limit", "static": true, "type": "number"}]},
    {"name": "A.B.C", "kind": "component", "base": "Odd", "new": false,
     "functions": [{"name": "go", "static": false, "overloads": [{"args": ["A.B.C", "table (array)"], "returns": []}]}],
     "metamethods": [], "variables": [], "readonly": []}
  ]})dump");

// Loads and runs the text in a fresh state; the error, or empty.
std::string runLua(lua_State* L, const std::string& text, const std::string& name) {
    // The order of the two calls matters: the chunk is called only when it compiled. Either
    // failure leaves one message on the stack, which the branch copies before popping it. No
    // results are asked for, so success leaves the stack as it was, while globals the text set
    // stay visible to later calls on the same state.
    if (luaL_loadbuffer(L, text.data(), text.size(), name.c_str()) != 0 || lua_pcall(L, 0, 0, 0) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_pop(L, 1);
        return message;
    }
    return {};
}

bool isFunction(lua_State* L, const char* expression) {
    // Odd.pick, for example, becomes return type(Odd.pick) == 'function', so dotted paths and
    // bracketed keys are resolved by Lua itself.
    std::string chunk = std::string("return type(") + expression + ") == 'function'";
    luaL_loadstring(L, chunk.c_str());
    lua_pcall(L, 0, 1, 0);
    bool yes = lua_toboolean(L, -1);
    lua_pop(L, 1);
    return yes;
}

TEST(ShellApi, AnnotationFilesRunAsLuaAndDeclareEveryMember) {
    auto files = shellapi::annotationFiles(kDump);
    // Odd has no namespace and lands in globals.lua; A.B.C goes into a file named after its
    // outermost namespace, A.
    ASSERT_EQ(files.size(), 2u);
    // Has to stop the test on failure: operator[] below would add an empty text for a missing key,
    // and an empty chunk runs without error.
    ASSERT_TRUE(files.count("globals.lua") && files.count("A.lua"));
    lua_State* L = luaL_newstate();
    luaL_openlibs(L);
    // The base's file first, as an editor loads them all; order must not matter for parsing.
    EXPECT_EQ(runLua(L, files["globals.lua"], "globals.lua"), "");
    EXPECT_EQ(runLua(L, files["A.lua"], "A.lua"), "");
    // end is a keyword and weird name holds a space, so both need the bracket form.
    for (const char* f : {"Odd.New", "Odd['end']", "Odd['weird name']", "Odd.pick", "A.B.C.go"}) {
        EXPECT_TRUE(isFunction(L, f)) << f;
    }
    lua_close(L);

    const std::string& odd = files["globals.lua"];
    const std::string& abc = files["A.lua"];
    // The fragments include their newlines, so they also pin which lines follow each other. For
    // pick, the first overload becomes the function itself and the second an @overload line, where
    // self has to be written out because fun() has no colon form.
    struct {
        const std::string& text;
        const char* line;
    } expected[] = {
        {odd, "---@class Odd\n"},
        {odd, "---@field [\"then\"] any\n"},  // a keyword as a field, an unknown kind as any
        {odd, "---@field Limit number # read-only, static\n"},
        {odd, "---@operator add(Odd): Odd\n"},
        {odd, "---@param arg1 integer?\n"},
        {odd, "---@param arg1 string\n---@return boolean\n"},
        {odd,
         "---@return integer\n---@overload fun(self: Odd, arg1: string): integer, string\nfunction "
         "Odd:pick(arg1) end\n"},
        {abc, "A = A or {}\n"},
        {abc, "A.B = A.B or {}\n"},
        {abc, "---@class A.B.C : Odd\n"},
        {abc, "---@param arg1 A.B.C\n---@param arg2 any[]\nfunction A.B.C:go(arg1, arg2) end\n"},
    };
    for (const auto& e : expected) EXPECT_NE(e.text.find(e.line), std::string::npos) << e.line;
    // The dump holds __eq beside __add, but only __add gets an operator line.
    EXPECT_EQ(odd.find("@operator eq"), std::string::npos);
}

TEST(ShellApi, MarkdownListsEveryClassAndOverload) {
    const std::string page = shellapi::markdownPage(kDump);
    // A null base prints as a dash, "new" as yes or no, and the link to A.B.C drops the dots. pick
    // has two overloads and so two rows.
    for (const char* line : {"| [Odd](#odd) | class | — | yes |", "| [A.B.C](#abc) | component | Odd | no |",
                             "| `obj:weird name` | string | boolean |", "| `obj:pick` | integer | integer |",
                             "| `obj:pick` | string | integer, string |",
                             "| `Limit` | number | read-only, static |", "## A.B.C"}) {
        EXPECT_NE(page.find(line), std::string::npos) << line;
    }
}

TEST(ShellApi, RefusesWhatIsNoDump) {
    // Each dump is wrong one level deeper than the one before: the root, the class list, a class,
    // a member list. Once the class has a name, the message carries it.
    struct {
        const char* dump;
        const char* error;
    } cases[] = {
        {R"([])", "not an API dump"},
        {R"({"classes": {}})", "not an API dump"},
        {R"({"classes": [{"functions": []}]})", "a class without a name"},
        {R"({"classes": [{"name": "X", "functions": {}}]})", "class X: \"functions\" is not a list"},
    };
    for (const auto& c : cases) {
        try {
            shellapi::annotationFiles(json::parse(c.dump));
            // Reached only when nothing was thrown; it records the failure and lets the remaining
            // cases run.
            ADD_FAILURE() << c.dump;
        } catch (const std::runtime_error& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

}  // namespace
