#pragma once

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"
#include "engine/script/Lua.h"
#include "engine/script/detail/ClassList.h"

namespace engine::script {

class FileLoader;
class ScriptState;

namespace detail {

struct TypeInfo;

// Shared by a state and every reference into it. `L` turns null when the state is
// disposed, which is what references and callbacks check before they touch Lua.
struct StateLife {
    lua_State* L = nullptr;
    int handlerRef = LUA_NOREF;  // the traceback message handler of every protected call
    std::string lastTraceback;   // written by the message handler
    // Registry slots whose last reference went away. Freed at the next protected call
    // instead of at once, so that a reference dropped inside a finalizer or while the
    // state is closing never runs Lua API calls there.
    std::vector<int> pendingUnrefs;

    // The state's thread. A reference dropped on any other thread is handed to it
    // through the engine's main-thread queue; without one (a state made with no engine,
    // or kept past its engine) the slot stays until the state closes.
    std::thread::id ownerThread = std::this_thread::get_id();
    engine::MainThreadQueue::Handle mainThread;  // fixed at creation

    void flushUnrefs();
    static void releaseElsewhere(std::shared_ptr<StateLife> life, int ref);
};

enum class Table { Methods, Getters, Setters, Statics, StaticGetters, StaticSetters, Metatable };

// What a script may pass to one overload and what it gets back, as kind names
// ("integer", "string", a class's script name).
struct OverloadKinds {
    std::vector<std::string> arguments;
    std::vector<std::string> results;
};
// Called only when the API is described; member registration stores the pointer alone.
using DescribeMember = std::vector<OverloadKinds> (*)();

// A C function of a class as registered, kept until the class's tables are built.
// The name is the registering code's own text (a literal: it outlives every state), so
// registering a member allocates nothing; the few classes that get built intern the
// names of their named functions then (internName).
struct Member {
    Table table;
    const char* name;
    lua_CFunction function;
    bool named;
    // Functions: one entry per overload. Getters: the value's kind as the one result;
    // setters: as the one argument. Null on the setter of a read-only member.
    DescribeMember describe = nullptr;
};

// A value set on a class table at registration ("GameFrameRate").
struct Constant {
    const char* name;
    std::string kind;
};

// The process's one copy of a member name, never freed: the upvalue of named
// functions, read for error messages.
const std::string* internName(const char* name);

// What one class looks like in one state. Registration makes the class table and its
// metatable; the member tables and the instance metatable are built on first use
// (a read or write on the class table, an instance pushed, a derived class built),
// as most classes are never touched by a given game.
struct ClassInfo {
    const TypeInfo* type = nullptr;  // its name is the class's full script name, "GameLib.socket.ByteArray"
    int metatableRef = LUA_NOREF;
    int methodsRef = LUA_NOREF;
    int gettersRef = LUA_NOREF;
    int settersRef = LUA_NOREF;
    int classTableSlot = 0;      // its class table's index in StateData::classTablesRef
    int staticsRef = LUA_NOREF;  // static functions, "New" and constants, by name
    int staticGettersRef = LUA_NOREF;
    int staticSettersRef = LUA_NOREF;
    PoolRange bases;    // in StateData::bases
    PoolRange members;  // in StateData::members; fixed once the class is closed
    std::vector<Constant> constants;
    const char* kind = "class";  // "component", "object", "value" or "class"
    bool closed = false;
    bool built = false;
};

// Everything a state knows beyond the Lua heap. Reached from any of its threads
// through a registry slot.
struct StateData {
    std::shared_ptr<StateLife> life;
    ScriptState* owner = nullptr;
    int cacheRef = LUA_NOREF;  // weak-valued: identity key -> userdata
    int indexRef = LUA_NOREF;  // helpers doing t[k] and t[k] = v inside a protected call
    int newindexRef = LUA_NOREF;
    int indexFactoryRef = LUA_NOREF;       // LuaJIT: builds the Lua __index of classes with properties
    int newindexFactoryRef = LUA_NOREF;    // LuaJIT: builds the Lua __newindex of every class
    int classIndexFactoryRef = LUA_NOREF;  // LuaJIT: builds the Lua __index of class tables
    int classTablesRef = LUA_NOREF;        // every class table, by ClassInfo::classTableSlot
    int lazyClassMetaRef = LUA_NOREF;      // the keys and metamethods of class tables not yet built
                                           // (LuaJIT: the function that makes their metatables)
    // The engine's and the shell's classes together (about 110) fit in one block.
    ClassList<ClassInfo, 128> classes;
    std::vector<Member> members;    // of every class, each class's in one run
    std::vector<ClassInfo*> bases;  // the same
    std::shared_ptr<FileLoader> loader;
    // Collector cycles owed for big native objects handed to scripts (see NativeMemory.h).
    int owedCycles = 0;
    size_t owedBytes = 0;
    // The namespace of the class registered last in a ScriptState::ClassBatch.
    struct {
        bool open = false;
        std::string prefix;  // "Engine.UI"; empty: none kept
        int tableRef = LUA_NOREF;
    } batch;
};

StateData* stateData(lua_State* L);
void attachStateData(lua_State* L, StateData* data);

const ClassInfo* findClass(lua_State* L, const TypeInfo* type);
// Null when the state has no class of the type.
ClassInfo* classOf(const StateData& data, const TypeInfo* type);
inline std::span<const Member> membersOf(const StateData& data, const ClassInfo& cls) {
    return entriesOf(data.members, cls.members);
}
inline std::span<ClassInfo* const> basesOf(const StateData& data, const ClassInfo& cls) {
    return entriesOf(data.bases, cls.bases);
}
// Builds the member tables and the instance metatable of a closed class (and of its
// bases) unless done already.
void buildClass(lua_State* L, ClassInfo& cls);

}  // namespace detail
}  // namespace engine::script
