/*
 * Builds, feeds and closes one Lua state. The constructor hangs a StateData on the registry, so C
 * functions that receive only a lua_State can find the native side, and keeps the handler, cache
 * and access helpers as registry references. Files and strings pass through loadAndRun, which
 * compiles the text and runs it by protectedCall; a script's own require calls reach the same file
 * loader through searcher. StateLife is shared with the references handed out, and dispose nulls
 * its L, after which running, lookup and module calls throw from openThread.
 */
#include "engine/script/ScriptState.h"

#include <cstring>

#include "engine/core/Engine.h"

#include "engine/script/ScriptLog.h"
#include "engine/script/detail/Guard.h"
#include "engine/script/detail/StateData.h"
#include "engine/script/detail/TextChunks.h"

namespace engine::script {

namespace detail {
void registerCallbackClasses(ScriptState& state);
}

namespace {

using detail::StateData;
using detail::StateLife;

// Only the address matters: as a light userdata key it cannot collide with string or integer keys
// in the registry.
char stateKey;

// Message handler of every protected call: keeps the message, stores the traceback
// beside it so that native code gets the two apart.
int messageHandler(lua_State* L) {
    auto* life = static_cast<StateLife*>(lua_touserdata(L, lua_upvalueindex(1)));
    // Strings and numbers pass as they are. Other values try __tostring, and if that is missing or
    // gives no string, the type name stands in, so slot 1 ends up holding text.
    if (!lua_isstring(L, 1)) {
        if (!luaL_callmeta(L, 1, "__tostring") || !lua_isstring(L, -1)) {
            lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
        }
        lua_replace(L, 1);
    }
    lua_settop(L, 1);
    lua_pushvalue(L, lua_upvalueindex(2));  // debug.traceback, as it was at start-up
    if (lua_isfunction(L, -1)) {
        lua_pushliteral(L, "");
        // Level 1 would be this handler, so 2 starts the trace at the function that was running
        // when the error was raised.
        lua_pushinteger(L, 2);
        lua_call(L, 2, 1);
        size_t size = 0;
        const char* text = lua_tolstring(L, -1, &size);
        if (text && size > 0 && text[0] == '\n') ++text, --size;
        try {
            life->lastTraceback.assign(text ? text : "", text ? size : 0);
        } catch (...) {
            // An exception must not unwind through Lua's C frames; running out of memory here
            // costs the traceback, not the message.
            life->lastTraceback.clear();
        }
    }
    lua_settop(L, 1);
    return 1;
}

int indexHelper(lua_State* L) {  // (t, k) -> t[k]
    lua_gettable(L, 1);
    return 1;
}

int newindexHelper(lua_State* L) {  // (t, k, v): t[k] = v
    lua_settable(L, 1);
    return 0;
}

// (name) -> the value at a dotted path from the globals, as scripts would read it.
int lookupPath(lua_State* L) {
    size_t size = 0;
    const char* path = lua_tolstring(L, 1, &size);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    const char* end = path + size;
    // For "a.b" the first pass reads key "a" and moves path to offset 2; the second finds no dot,
    // reads "b" and sets path past end, which stops the loop. A nil on the way is returned at
    // once, as indexing it would raise an error.
    while (path <= end) {
        const char* dot = static_cast<const char*>(std::memchr(path, '.', end - path));
        if (!dot) dot = end;
        if (lua_isnil(L, -1)) return 1;
        lua_pushlstring(L, path, dot - path);
        lua_gettable(L, -2);
        lua_remove(L, -2);
        path = dot + 1;
    }
    return 1;
}

int collectHelper(lua_State* L) {
    lua_gc(L, LUA_GCCOLLECT, 0);
    return 0;
}

// package.loaders entry: finds "a.b" as a/b.lua through the state's file loader.
int searcher(lua_State* L) {
    auto* data = static_cast<StateData*>(lua_touserdata(L, lua_upvalueindex(1)));
    const char* name = luaL_checkstring(L, 1);
    // luaL_error may leave by longjmp, which runs no destructors, so the block records an outcome
    // and the error is raised after its strings are gone. Starting at Failed covers a step that
    // throws.
    enum { Missing, Found, Failed } outcome = Failed;
    {
        // C++ values live only in this block; what Lua needs is pushed before it ends.
        try {
            std::string fileName = FileLoader::moduleFileName(name);
            if (auto path = data->loader->find(fileName)) {
                std::string text = FileLoader::readText(*path);
                lua_pushstring(L, ("@" + *path).c_str());
                lua_pushlstring(L, text.data(), text.size());
                outcome = Found;
            } else {
                lua_pushfstring(L, "\n\tno file '%s' in the script search paths", fileName.c_str());
                outcome = Missing;
            }
        } catch (const std::exception& e) {
            detail::setPendingMessage(e.what());
        }
    }
    // To require, a string result is no failure: it moves on to the next loader and adds the text
    // to its final message.
    if (outcome == Missing) return 1;
    if (outcome == Failed) {
        return luaL_error(L, "error loading module '%s': %s", name, detail::pendingError.message.c_str());
    }
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    if (detail::loadText(L, text, size, lua_tostring(L, -2)) != 0) {
        // The load error now lies on top, so the chunk name is at -3; + 1 skips its '@', giving
        // "a/b.lua" for "@a/b.lua".
        return luaL_error(L, "error loading module '%s' from file '%s':\n\t%s", name, lua_tostring(L, -3) + 1,
                          lua_tostring(L, -1));
    }
    return 1;
}

int panic(lua_State* L) {
    const char* message = lua_tostring(L, -1);
    scriptLog(ScriptLogLevel::Error, std::string("unprotected Lua error: ") + (message ? message : "?"));
    return 0;
}

}  // namespace

namespace detail {

// Works from any coroutine, since all threads of a state share the registry. Gives null when
// nothing was attached.
StateData* stateData(lua_State* L) {
    lua_pushlightuserdata(L, &stateKey);
    lua_rawget(L, LUA_REGISTRYINDEX);
    auto* data = static_cast<StateData*>(lua_touserdata(L, -1));
    lua_pop(L, 1);
    return data;
}

void attachStateData(lua_State* L, StateData* data) {
    lua_pushlightuserdata(L, &stateKey);
    lua_pushlightuserdata(L, data);
    lua_rawset(L, LUA_REGISTRYINDEX);
}

const ClassInfo* findClass(lua_State* L, const TypeInfo* type) {
    return classOf(*stateData(L), type);
}

}  // namespace detail

namespace {
engine::MainThreadQueue* currentQueue() {
    engine::Engine* engine = engine::Engine::currentOrNull();
    return engine ? &engine->mainThread() : nullptr;
}
}  // namespace

ScriptState::ScriptState() : ScriptState(currentQueue()) {}

ScriptState::ScriptState(engine::MainThreadQueue* mainThreadQueue) : data_(std::make_unique<StateData>()) {
    lua_State* L = luaL_newstate();
    if (!L) throw ScriptError("cannot create a Lua state (out of memory)");
    lua_atpanic(L, panic);
    // Everything made while the state is set up stays reachable: a collection now
    // would only walk it.
    lua_gc(L, LUA_GCSTOP, 0);
    data_->life = std::make_shared<StateLife>();
    data_->life->L = L;
    if (mainThreadQueue) data_->life->mainThread = mainThreadQueue->handle();
    data_->owner = this;
    data_->loader = std::make_shared<FileLoader>();
    attachStateData(L, data_.get());
    luaL_openlibs(L);
    detail::openTextOnlyLoaders(L);

    // These two upvalues must stay in the order messageHandler reads them: the StateLife pointer
    // first, traceback second. The lua_remove drops the debug table from between them.
    lua_pushlightuserdata(L, data_->life.get());
    lua_getglobal(L, "debug");
    lua_getfield(L, -1, "traceback");
    lua_remove(L, -2);
    lua_pushcclosure(L, messageHandler, 2);
    data_->life->handlerRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_newtable(L);  // the identity cache: native object -> its one userdata
    lua_newtable(L);
    // Weak values let a userdata be collected although the cache still lists it.
    lua_pushliteral(L, "v");
    lua_setfield(L, -2, "__mode");
    lua_setmetatable(L, -2);
    data_->cacheRef = luaL_ref(L, LUA_REGISTRYINDEX);

    lua_pushcfunction(L, indexHelper);
    data_->indexRef = luaL_ref(L, LUA_REGISTRYINDEX);
    lua_pushcfunction(L, newindexHelper);
    data_->newindexRef = luaL_ref(L, LUA_REGISTRYINDEX);

    // require: preloaded modules, then the search paths. No implicit package.path
    // or C library search, so that what loads is what the host put in its paths.
    lua_getglobal(L, "package");
    lua_createtable(L, 2, 0);
    lua_getfield(L, -2, "loaders");
    // Entry 1 of the standard list is the package.preload loader, which preloadModule depends on;
    // the other standard entries are left behind with the old table.
    lua_rawgeti(L, -1, 1);
    lua_rawseti(L, -3, 1);
    lua_pop(L, 1);
    lua_pushlightuserdata(L, data_.get());
    lua_pushcclosure(L, searcher, 1);
    lua_rawseti(L, -2, 2);
    lua_setfield(L, -2, "loaders");
    lua_pop(L, 1);

    detail::registerCallbackClasses(*this);
    lua_gc(L, LUA_GCRESTART, 0);
}

ScriptState::~ScriptState() {
    dispose();
}

void ScriptState::dispose() {
    if (!data_->life || !data_->life->L) return;
    lua_State* L = data_->life->L;
    // References see the state as gone before finalizers run, so nothing released
    // while closing touches Lua.
    data_->life->L = nullptr;
    data_->life->pendingUnrefs.clear();
    lua_close(L);
    // Cleared only after lua_close, so finalizers still run with the class data in place.
    data_->classes.clear();
    data_->members = {};
    data_->bases = {};
}

bool ScriptState::alive() const {
    return data_->life->L != nullptr;
}

lua_State* ScriptState::lua() const {
    return data_->life->L;
}

namespace {
// Opens nothing: returns the main thread, or throws once dispose has run.
lua_State* openThread(const StateData& data) {
    if (!data.life->L) throw ScriptError("the script state is closed");
    return data.life->L;
}
}  // namespace

void ScriptState::openModule(lua_CFunction open, std::string_view loadedName) {
    lua_State* L = openThread(*data_);
    int base = lua_gettop(L);
    lua_pushcfunction(L, open);
    lua_pushlstring(L, loadedName.data(), loadedName.size());
    detail::protectedCall(L, 1, 1);
    // A module that returns nil stores nothing here, which leaves an entry it made itself in
    // package.loaded untouched.
    if (!loadedName.empty() && !lua_isnil(L, -1)) {
        lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");
        lua_pushlstring(L, loadedName.data(), loadedName.size());
        lua_pushvalue(L, -3);
        lua_rawset(L, -3);
    }
    lua_settop(L, base);
}

void ScriptState::preloadModule(std::string_view name, lua_CFunction open) {
    lua_State* L = openThread(*data_);
    int base = lua_gettop(L);
    lua_getfield(L, LUA_REGISTRYINDEX, "_LOADED");  // the package library as require sees it
    lua_getfield(L, -1, "package");
    if (lua_istable(L, -1)) lua_getfield(L, -1, "preload");
    // One test covers both cases: if package is no table it is still on top, otherwise its preload
    // field is.
    if (!lua_istable(L, -1)) {
        lua_settop(L, base);
        throw ScriptError("cannot preload " + std::string(name) + ": package.preload is not a table");
    }
    lua_pushlstring(L, name.data(), name.size());
    lua_pushcfunction(L, open);
    lua_rawset(L, -3);
    lua_settop(L, base);
}

void ScriptState::loadAndRun(const std::string& text, const std::string& chunkName) {
    lua_State* L = openThread(*data_);
    int base = lua_gettop(L);
    if (detail::loadText(L, text.data(), text.size(), chunkName.c_str()) != 0) {
        std::string message = lua_tostring(L, -1);
        lua_settop(L, base);
        throw ScriptError(std::move(message));
    }
    detail::protectedCall(L, 0, 0);
    lua_settop(L, base);
}

void ScriptState::doFile(std::string_view fileName) {
    // Called for its check alone, so a closed state is reported before the file is looked for.
    openThread(*data_);
    auto path = data_->loader->find(fileName);
    if (!path) {
        std::string paths;
        for (const auto& p : data_->loader->searchPaths()) paths += (paths.empty() ? "" : ";") + p;
        throw ScriptError("cannot find script '" + std::string(fileName) + "' in the search paths (" + paths +
                          ")");
    }
    loadAndRun(FileLoader::readText(*path), "@" + *path);
}

void ScriptState::doString(std::string_view text, std::string_view chunkName) {
    loadAndRun(std::string(text), std::string(chunkName));
}

void ScriptState::start() {
    doFile(kStartupScript);
}

void ScriptState::collectGarbage() {
    lua_State* L = openThread(*data_);
    lua_pushcfunction(L, collectHelper);
    detail::protectedCall(L, 0, 0);
}

std::optional<ScriptFunction> ScriptState::getFunction(std::string_view name) {
    lua_State* L = openThread(*data_);
    int base = lua_gettop(L);
    lua_pushcfunction(L, lookupPath);
    lua_pushlstring(L, name.data(), name.size());
    // The lookup honours __index metamethods, which may raise; that comes out as an exception, not
    // as an empty result.
    detail::protectedCall(L, 1, 1);
    int type = lua_type(L, -1);
    // A table with a __call metamethod is refused too and logged as a table.
    if (type != LUA_TFUNCTION) {
        lua_settop(L, base);
        if (type == LUA_TNIL) {
            scriptLog(ScriptLogLevel::Warning, "script function '" + std::string(name) + "' not found");
        } else {
            scriptLog(ScriptLogLevel::Warning, "script function '" + std::string(name) +
                                                   "' not found: it is a " + lua_typename(L, type));
        }
        return std::nullopt;
    }
    ScriptFunction function = ScriptFunction::fromStack(L, -1);
    lua_settop(L, base);
    return function;
}

ScriptTable ScriptState::globals() const {
    lua_State* L = openThread(*data_);
    lua_pushvalue(L, LUA_GLOBALSINDEX);
    ScriptTable table = ScriptTable::fromStack(L, -1);
    lua_pop(L, 1);
    return table;
}

FileLoader& ScriptState::loader() {
    return *data_->loader;
}

void ScriptState::setLoader(std::shared_ptr<FileLoader> loader) {
    // A null argument gives a fresh loader, because loader(), doFile and searcher dereference it
    // unchecked. searcher reads the pointer on each call, so a replacement also serves later
    // require calls.
    data_->loader = loader ? std::move(loader) : std::make_shared<FileLoader>();
}

}  // namespace engine::script
