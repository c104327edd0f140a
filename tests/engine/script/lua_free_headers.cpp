// Logic keeps script references without the Lua API: these headers compile without any Lua
// header (tests/shell/boot checks a shell class with callback fields the same way).
#include "engine/script/ScriptError.h"
#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptRef.h"
#include "engine/script/ScriptTable.h"
#include "engine/script/ScriptValue.h"

#if defined(lua_h) || defined(LUA_VERSION) || defined(LUA_REGISTRYINDEX)
#error "a script reference header pulled in the Lua headers"
#endif

#include <gtest/gtest.h>

TEST(LuaFreeHeaders, ReferencesAreUsableWithoutTheLuaApi) {
    engine::script::ScriptFunction function;
    engine::script::ScriptValue value;
    EXPECT_FALSE(function.isSet());
    EXPECT_TRUE(value.isNil());
    EXPECT_EQ(value.type(), engine::script::ScriptValue::kNil);
}
