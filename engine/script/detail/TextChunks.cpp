#include "engine/script/detail/TextChunks.h"

#include <string>

#include "engine/script/FileLoader.h"
#include "engine/script/detail/Guard.h"

namespace engine::script::detail {

namespace {

constexpr char kRefused[] = "precompiled chunks are refused: only text loads";

// Wraps a reader and looks at the first byte of the first non-empty piece. A binary
// chunk ends the stream there, so lua_load sees an empty chunk that is then discarded.
struct TextOnly {
    lua_Reader inner;
    void* data;
    bool seen = false;
    bool binary = false;
};

const char* readTextOnly(lua_State* L, void* ud, size_t* size) {
    auto* r = static_cast<TextOnly*>(ud);
    if (r->binary) return *size = 0, nullptr;
    const char* piece = r->inner(L, r->data, size);
    if (!r->seen && piece && *size > 0) {
        r->seen = true;
        if (piece[0] == LUA_SIGNATURE[0]) {
            r->binary = true;
            return *size = 0, nullptr;
        }
    }
    return piece;
}

struct Buffer {
    const char* text;
    size_t size;
};

const char* readBuffer(lua_State*, void* ud, size_t* size) {
    auto* b = static_cast<Buffer*>(ud);
    if (b->size == 0) return nullptr;
    *size = b->size;
    b->size = 0;
    return b->text;
}

// load(f) calls f for pieces; the piece is kept in slot 3 so it lives while parsed.
const char* readFromFunction(lua_State* L, void*, size_t* size) {
    luaL_checkstack(L, 2, "too many nested functions");
    lua_pushvalue(L, 1);
    lua_call(L, 0, 1);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        return *size = 0, nullptr;
    }
    if (!lua_isstring(L, -1)) luaL_error(L, "reader function must return a string");
    lua_replace(L, 3);
    return lua_tolstring(L, 3, size);
}

// (nil, message) after a failed load, as the base library answers.
int loadResult(lua_State* L, int status) {
    if (status == 0) return 1;
    lua_pushnil(L);
    lua_insert(L, -2);
    return 2;
}

// An environment table given as the fourth argument, as LuaJIT's load accepts.
void applyEnvironment(lua_State* L, int status, int envIndex) {
    if (status == 0 && lua_istable(L, envIndex)) {
        lua_pushvalue(L, envIndex);
        lua_setfenv(L, -2);
    }
}

int textLoadstring(lua_State* L) {
    size_t size = 0;
    const char* text = luaL_checklstring(L, 1, &size);
    const char* name = luaL_optstring(L, 2, text);
    int status = loadText(L, text, size, name);
    applyEnvironment(L, status, 4);
    return loadResult(L, status);
}

int textLoad(lua_State* L) {
    if (lua_type(L, 1) == LUA_TSTRING) return textLoadstring(L);
    luaL_checktype(L, 1, LUA_TFUNCTION);
    const char* name = luaL_optstring(L, 2, "=(load)");
    lua_settop(L, 4);
    lua_pushnil(L);  // slot 3 (the mode: always text) holds the current piece
    lua_replace(L, 3);
    int status = loadText(L, readFromFunction, nullptr, name);
    applyEnvironment(L, status, 4);
    return loadResult(L, status);
}

// Reads a file as a text chunk; the message is left on the stack on failure.
int loadFileText(lua_State* L, const char* path) {
    bool read = false;
    {
        // C++ values live only in this block: PUC Lua longjmps past frames.
        try {
            std::string text = FileLoader::readText(path);
            lua_pushlstring(L, text.data(), text.size());
            read = true;
        } catch (const std::exception& e) {
            setPendingMessage(e.what());
        }
    }
    if (!read) {
        lua_pushstring(L, pendingError.message.c_str());
        return LUA_ERRFILE;
    }
    lua_pushfstring(L, "@%s", path);
    size_t size = 0;
    const char* text = lua_tolstring(L, -2, &size);
    int status = loadText(L, text, size, lua_tostring(L, -1));
    lua_replace(L, -3);  // [result]
    lua_pop(L, 1);
    return status;
}

int textLoadfile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    int status = loadFileText(L, path);
    applyEnvironment(L, status, 3);
    return loadResult(L, status);
}

int textDofile(lua_State* L) {
    const char* path = luaL_checkstring(L, 1);
    lua_settop(L, 1);
    if (loadFileText(L, path) != 0) return lua_error(L);
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L) - 1;
}

}  // namespace

int loadText(lua_State* L, lua_Reader reader, void* data, const char* chunkName) {
    TextOnly wrapped{reader, data};
    int status = lua_load(L, readTextOnly, &wrapped, chunkName);
    if (status == 0 && wrapped.binary) {
        lua_pop(L, 1);
        lua_pushfstring(L, "%s: %s", chunkName ? chunkName : "?", kRefused);
        return LUA_ERRSYNTAX;
    }
    return status;
}

int loadText(lua_State* L, const char* text, size_t size, const char* chunkName) {
    Buffer buffer{text, size};
    return loadText(L, readBuffer, &buffer, chunkName);
}

void openTextOnlyLoaders(lua_State* L) {
    const luaL_Reg loaders[] = {{"load", textLoad},
                                {"loadstring", textLoadstring},
                                {"loadfile", textLoadfile},
                                {"dofile", textDofile},
                                {nullptr, nullptr}};
    for (const luaL_Reg* r = loaders; r->name; ++r) {
        lua_pushcfunction(L, r->func);
        lua_setfield(L, LUA_GLOBALSINDEX, r->name);
    }
}

}  // namespace engine::script::detail
