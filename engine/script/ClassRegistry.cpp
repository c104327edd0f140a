// The non-template half of class registration: the tables behind a class and the
// metamethods that read them.
#include <atomic>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <mutex>
#include <string>
#include <unordered_set>

#include "engine/core/Component.h"
#include "engine/core/GameObject.h"
#include "engine/script/ClassBuilder.h"
#include "engine/script/ScriptError.h"
#include "engine/script/detail/Box.h"
#include "engine/script/detail/Guard.h"
#include "engine/script/detail/StateData.h"

namespace engine::script::detail {

namespace {

// The engine's and the shell's classes together (about 110, 1,000 members) fit.
constexpr int kExpectedClasses = 128;
constexpr std::size_t kExpectedMembers = 1536;

// ---- instances --------------------------------------------------------------------

#if !SHELL_LUAJIT
// (object, key): methods first, by a plain table read, then property getters, called
// directly. PUC Lua runs this C function faster than the same logic in Lua.
int instanceIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    lua_CFunction getter = lua_tocfunction(L, -1);
    if (!getter) return 1;
    lua_pop(L, 1);
    return getter(L);
}
#else
// LuaJIT compiles this Lua closure into the calling trace, so a method read costs a
// table lookup there, as in a binding with a plain method table.
const char kIndexFactory[] =
    "local methods, getters = ...\n"
    "return function(object, key)\n"
    "  local m = methods[key]\n"
    "  if m ~= nil then return m end\n"
    "  local g = getters[key]\n"
    "  if g ~= nil then return g(object, key) end\n"
    "  return nil\n"
    "end\n";
// Class tables the same way (see classIndex): `Vector3.New` stays a table read.
const char kClassIndexFactory[] =
    "local statics, getters, methods, base = ...\n"
    "return function(class, key)\n"
    "  local v = statics[key]\n"
    "  if v ~= nil then return v end\n"
    "  local g = getters[key]\n"
    "  if g ~= nil then return g(class, key) end\n"
    "  v = methods[key]\n"
    "  if v ~= nil or base == nil then return v end\n"
    "  return base[key]\n"
    "end\n";
// The same for writes: a setter found by a table read, anything else to `refuse`.
const char kNewindexFactory[] =
    "local setters, refuse = ...\n"
    "return function(object, key, value)\n"
    "  local s = setters[key]\n"
    "  if s ~= nil then return s(object, key, value) end\n"
    "  return refuse(object, key, value)\n"
    "end\n";
#endif

// (object, key, value): setters first; the miss is worded with the class name.
int instanceNewindex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    lua_CFunction setter = lua_tocfunction(L, -1);
    lua_pop(L, 1);
    if (setter) return setter(L);
    auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(2)));
    const char* key = lua_type(L, 2) == LUA_TSTRING ? lua_tostring(L, 2) : luaL_typename(L, 2);
    return luaL_error(L, "%s has no member '%s' to write", type->name.c_str(), key);
}

int boxGc(lua_State* L) {
    if (Box* box = toBox(L, 1); box && !box->isValue()) {
        box->magic = 0;
        box->ptr = nullptr;
        box->~Box();
    }
    return 0;
}

int boxToString(lua_State* L) {
    Box* box = toBox(L, 1);
    if (!box) {
        lua_pushliteral(L, "userdata");
    } else if (box->destroyed()) {
        lua_pushfstring(L, "%s (destroyed)", box->type->name.c_str());
    } else if (!box->isValue() && box->life) {
        // Components go by the name of their scene object, as they have none of their own.
        const Object* object = box->life->object;
        if (auto* component = dynamic_cast<const Component*>(object); component && component->gameObject()) {
            object = component->gameObject();
        }
        const std::string& name = object->name();
        lua_pushlstring(L, name.data(), name.size());
        lua_pushfstring(L, " (%s)", box->type->name.c_str());
        lua_concat(L, 2);
    } else {
        lua_pushfstring(L, "%s: %p", box->type->name.c_str(), box->ptr);
    }
    return 1;
}

// Two references are equal when they denote the same object.
int boxEq(lua_State* L) {
    Box* a = toBox(L, 1);
    Box* b = toBox(L, 2);
    auto life = [](const Box* box) { return box->isValue() ? nullptr : box->life.get(); };
    bool same = a && b && (life(a) || life(b) ? life(a) == life(b) : a->ptr && a->ptr == b->ptr);
    lua_pushboolean(L, same);
    return 1;
}

// ---- class tables -------------------------------------------------------------------

#if !SHELL_LUAJIT
// (class table, key): statics, static properties, instance methods, then the base
// (LuaJIT builds the same in Lua: kClassIndexFactory).
int classIndex(lua_State* L) {
    lua_settop(L, 2);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (!lua_isnil(L, -1)) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(2));
    if (lua_CFunction getter = lua_tocfunction(L, -1)) {
        lua_pop(L, 1);
        return getter(L);
    }
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(3));
    if (!lua_isnil(L, -1) || lua_isnil(L, lua_upvalueindex(4))) return 1;
    lua_pop(L, 1);
    lua_pushvalue(L, 2);
    lua_gettable(L, lua_upvalueindex(4));
    return 1;
}
#endif

// (class table, key, value): static setters; registered names are not replaced;
// anything else is stored, so scripts can extend a class table.
int classNewindex(lua_State* L) {
    lua_settop(L, 3);
    lua_pushvalue(L, 2);
    lua_rawget(L, lua_upvalueindex(1));
    if (lua_CFunction setter = lua_tocfunction(L, -1)) {
        lua_pop(L, 1);
        return setter(L);
    }
    lua_pop(L, 1);
    for (int table : {2, 3}) {
        lua_pushvalue(L, 2);
        lua_rawget(L, lua_upvalueindex(table));
        bool registered = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (registered) {
            auto* type = static_cast<const TypeInfo*>(lua_touserdata(L, lua_upvalueindex(4)));
            return luaL_error(L, "%s.%s: cannot replace a registered member", type->name.c_str(),
                              lua_tostring(L, 2));
        }
    }
    lua_rawset(L, 1);
    return 0;
}

// The class of the class table at `index`, found through its metatable's __type;
// null for any other value.
ClassInfo* classOfTable(lua_State* L, int index) {
    if (!lua_istable(L, index) || !lua_getmetatable(L, index)) return nullptr;
    lua_pushliteral(L, "__type");
    lua_rawget(L, -2);
    auto* type =
        lua_type(L, -1) == LUA_TLIGHTUSERDATA ? static_cast<const TypeInfo*>(lua_touserdata(L, -1)) : nullptr;
    lua_pop(L, 2);
    if (!type) return nullptr;
    return classOf(*stateData(L), type);  // null: not one of this state's classes
}

int classToString(lua_State* L) {
    const ClassInfo* cls = classOfTable(L, 1);
    lua_pushfstring(L, "class %s", cls ? cls->type->name.c_str() : "?");
    return 1;
}

// Builds the class of the running metamethod; a failure becomes a Lua error, as no
// C++ exception may cross the Lua frames above.
void buildOrRaise(lua_State* L) {
    ClassInfo* cls = classOfTable(L, 1);
    if (!cls) luaL_error(L, "%s is not a class table of this state", luaL_typename(L, 1));
    {
        std::string message;
        try {
            buildClass(L, *cls);
            return;
        } catch (const std::exception& e) {
            message = e.what();
        }
        lua_pushlstring(L, message.data(), message.size());
    }
    lua_error(L);
}

// The class table's metamethods until the class is built: build, then look again.
// One set per state serves every class, which they find through the table itself.
int lazyClassIndex(lua_State* L) {
    lua_settop(L, 2);
    buildOrRaise(L);
    lua_gettable(L, 1);
    return 1;
}

int lazyClassNewindex(lua_State* L) {
    lua_settop(L, 3);
    buildOrRaise(L);
    lua_settable(L, 1);
    return 0;
}

// The metamethods of a class table until its class is built.
constexpr struct {
    const char* key;
    lua_CFunction function;
} kLazyMetamethods[] = {
    {"__index", lazyClassIndex}, {"__newindex", lazyClassNewindex}, {"__tostring", classToString}};
#if !SHELL_LUAJIT
// The per-state template of a class table's metatable: key and function pairs, then
// the key of the class's type, so that closing a class interns no string and makes
// no closure.
constexpr int kLazyTypeKey = 2 * std::size(kLazyMetamethods) + 1;

void pushLazyClassMeta(lua_State* L, StateData* data) {
    if (data->lazyClassMetaRef != LUA_NOREF) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, data->lazyClassMetaRef);
        return;
    }
    lua_createtable(L, kLazyTypeKey, 0);
    int i = 0;
    for (const auto& m : kLazyMetamethods) {
        lua_pushstring(L, m.key);
        lua_rawseti(L, -2, ++i);
        lua_pushcfunction(L, m.function);
        lua_rawseti(L, -2, ++i);
    }
    lua_pushliteral(L, "__type");
    lua_rawseti(L, -2, kLazyTypeKey);
    lua_pushvalue(L, -1);
    data->lazyClassMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);
}
#else
// LuaJIT copies a constructor's template table with its keys in place, so a Lua
// function makes a class table's metatable for less than the four raw sets from C.
const char kLazyMetaFactory[] =
    "local index, newindex, tostring = ...\n"
    "return function(type)\n"
    "  return {__index = index, __newindex = newindex, __tostring = tostring, __type = type}\n"
    "end\n";

void pushLazyClassMetaMaker(lua_State* L, StateData* data) {
    if (data->lazyClassMetaRef == LUA_NOREF) {
        luaL_loadbuffer(L, kLazyMetaFactory, sizeof(kLazyMetaFactory) - 1, "=class table metatable");
        for (const auto& m : kLazyMetamethods) lua_pushcfunction(L, m.function);
        lua_call(L, std::size(kLazyMetamethods), 1);
        lua_pushvalue(L, -1);
        data->lazyClassMetaRef = luaL_ref(L, LUA_REGISTRYINDEX);
        return;
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, data->lazyClassMetaRef);
}
#endif

// Class tables live in one registry table, indexed by slot: cheaper than a
// registry reference each.
void keepClassTable(lua_State* L, StateData* data, ClassInfo& cls) {  // the table on top stays
    if (data->classTablesRef == LUA_NOREF) {
        lua_createtable(L, kExpectedClasses, 0);
        data->classTablesRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, data->classTablesRef);
    lua_pushvalue(L, -2);
    lua_rawseti(L, -2, cls.classTableSlot);
    lua_pop(L, 1);
}

void pushClassTable(lua_State* L, StateData* data, const ClassInfo& cls) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, data->classTablesRef);
    lua_rawgeti(L, -1, cls.classTableSlot);
    lua_remove(L, -2);
}

int& refOf(ClassInfo& cls, Table table) {
    switch (table) {
        case Table::Methods:
            return cls.methodsRef;
        case Table::Getters:
            return cls.gettersRef;
        case Table::Setters:
            return cls.settersRef;
        case Table::Statics:
            return cls.staticsRef;
        case Table::StaticGetters:
            return cls.staticGettersRef;
        case Table::StaticSetters:
            return cls.staticSettersRef;
        case Table::Metatable:
            break;
    }
    return cls.metatableRef;
}

constexpr Table kTables[] = {Table::Methods,       Table::Getters,       Table::Setters,  Table::Statics,
                             Table::StaticGetters, Table::StaticSetters, Table::Metatable};

// The table's registry slot, made (sized for `entries` more) when the class has none yet.
int tableRef(lua_State* L, ClassInfo& cls, Table table, int entries) {
    int& ref = refOf(cls, table);
    if (ref == LUA_NOREF) {
        lua_createtable(L, 0, entries);
        ref = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    return ref;
}

// Copies the entries of table `from` that `to` lacks.
void inherit(lua_State* L, int fromRef, int toRef) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, toRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, fromRef);
    lua_pushnil(L);
    while (lua_next(L, -2)) {  // [to, from, key, value]
        lua_pushvalue(L, -2);
        lua_rawget(L, -5);
        bool present = !lua_isnil(L, -1);
        lua_pop(L, 1);
        if (present) {
            lua_pop(L, 1);
        } else {
            lua_pushvalue(L, -2);
            lua_insert(L, -2);
            lua_rawset(L, -5);
        }
    }
    lua_pop(L, 2);
}

bool isEmpty(lua_State* L, int ref) {
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
    lua_pushnil(L);
    bool empty = lua_next(L, -2) == 0;
    lua_settop(L, lua_gettop(L) - (empty ? 1 : 3));
    return empty;
}

void setField(lua_State* L, int tableRef, const char* name) {  // value on top
    lua_rawgeti(L, LUA_REGISTRYINDEX, tableRef);
    lua_insert(L, -2);
    lua_setfield(L, -2, name);
    lua_pop(L, 1);
}

// The namespace table on top, for the batch's next classes.
void keepBatchNamespace(lua_State* L, StateData& data, std::string_view prefix) {
    lua_pushvalue(L, -1);
    if (data.batch.tableRef == LUA_NOREF) {
        data.batch.tableRef = luaL_ref(L, LUA_REGISTRYINDEX);
    } else {
        lua_rawseti(L, LUA_REGISTRYINDEX, data.batch.tableRef);
    }
    data.batch.prefix.assign(prefix);
}

}  // namespace

void endClassBatch(StateData& data) {
    if (data.batch.tableRef != LUA_NOREF && data.life->L)
        luaL_unref(data.life->L, LUA_REGISTRYINDEX, data.batch.tableRef);
    data.batch = {};
}

ClassInfo& openClass(lua_State* L, StateData& state, TypeInfo* type, std::string_view name) {
    StateData* data = &state;
    if (name.empty() || name.front() == '.' || name.back() == '.') {
        throw ScriptError("bad class name '" + std::string(name) + "'");
    }
    if (classOf(*data, type)) throw ScriptError("class " + std::string(name) + " is registered twice");
    int base = lua_gettop(L);
    const size_t lastDot = name.rfind('.');
    const std::string_view prefix = name.substr(0, lastDot == std::string_view::npos ? 0 : lastDot);
    const bool kept = data->batch.open && !prefix.empty() && prefix == data->batch.prefix;
    if (kept) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, data->batch.tableRef);
    } else {
        lua_pushvalue(L, LUA_GLOBALSINDEX);
    }
    size_t start = kept ? prefix.size() + 1 : 0;
    for (size_t dot; (dot = name.find('.', start)) != std::string_view::npos; start = dot + 1) {
        lua_pushlstring(L, name.data() + start, dot - start);  // [namespace, part]
        lua_pushvalue(L, -1);
        lua_gettable(L, -3);
        if (lua_isnil(L, -1)) {
            lua_pop(L, 1);
            // Unsized: most namespaces hold a few classes, and the time to make the
            // state follows the size of its heap more than the few rehashes of "Engine".
            lua_newtable(L);
            lua_pushvalue(L, -1);
            lua_insert(L, -3);  // [namespace, table, part, table]
            lua_settable(L, -4);
        } else if (!lua_istable(L, -1)) {
            lua_settop(L, base);
            throw ScriptError("cannot register " + std::string(name) + ": " +
                              std::string(name.substr(0, dot)) + " is not a table");
        } else {
            lua_remove(L, -2);
        }
        lua_remove(L, -2);
    }
    if (data->batch.open && !prefix.empty() && !kept) keepBatchNamespace(L, *data, prefix);
    lua_pushlstring(L, name.data() + start, name.size() - start);  // [namespace, last]
    lua_pushvalue(L, -1);
    lua_gettable(L, -3);
    bool taken = !lua_isnil(L, -1);
    lua_pop(L, 1);
    if (taken) {
        lua_settop(L, base);
        throw ScriptError("cannot register " + std::string(name) + ": the name is taken");
    }

    if (type->name != name) type->name.assign(name);  // the same text in every later state
    if (data->members.empty()) data->members.reserve(kExpectedMembers);
    ClassInfo& cls = data->classes.add(classIdOf(*type));
    cls.type = type;
    cls.classTableSlot = static_cast<int>(data->classes.size() - 1);
    cls.members.first = static_cast<std::uint32_t>(data->members.size());
    cls.bases.first = static_cast<std::uint32_t>(data->bases.size());
    lua_newtable(L);
    keepClassTable(L, data, cls);
    lua_settable(L, -3);
    lua_settop(L, base);
    return cls;
}

void addBase(StateData& data, ClassInfo& cls, const TypeInfo* base) {
    ClassInfo* known = classOf(data, base);
    if (!known) throw ScriptError("class " + cls.type->name + ": register its base " + base->name + " first");
    appendTo(data.bases, cls.bases, known);
}

ClassInfo* classOf(const StateData& data, const TypeInfo* type) {
    return data.classes.find(type->classId.load(std::memory_order_acquire));
}

int classIdOf(const TypeInfo& type) {
    int id = type.classId.load(std::memory_order_acquire);
    if (id >= 0) return id;
    static std::atomic<int> next{0};
    const int fresh = next.fetch_add(1);
    // Another thread may give the type its number first; then that one holds.
    return type.classId.compare_exchange_strong(id, fresh) ? fresh : id;
}

const std::string* internName(const char* name) {
    static std::mutex lock;
    static std::unordered_set<std::string> names;
    std::lock_guard<std::mutex> guard(lock);
    return &*names.emplace(name).first;
}

void addValue(lua_State* L, StateData& data, ClassInfo& cls, Table table, const char* name) {
    // Values go into their table at once; an earlier function of the same name would
    // be set after them when the class is built, so it is dropped here, as the value
    // would have replaced it.
    eraseFrom(data.members, cls.members,
              [&](const Member& m) { return m.table == table && std::strcmp(m.name, name) == 0; });
    std::erase_if(cls.constants, [&](const Constant& c) { return std::strcmp(c.name, name) == 0; });
    cls.constants.push_back({name, valueTypeName(L, -1)});
    setField(L, tableRef(L, cls, table, 1), name);
}

void closeClass(lua_State* L, StateData& state, ClassInfo& cls) {
    cls.closed = true;
    StateData* data = &state;
    int base = lua_gettop(L);
    pushClassTable(L, data, cls);
#if SHELL_LUAJIT
    pushLazyClassMetaMaker(L, data);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(cls.type));  // lets a class table stand for its class
    lua_call(L, 1, 1);                                          // [class, meta]
#else
    pushLazyClassMeta(L, data);
    lua_createtable(L, 0, std::size(kLazyMetamethods) + 1);  // [class, template, meta]
    for (int i = 1; i < kLazyTypeKey; i += 2) {
        lua_rawgeti(L, -2, i);
        lua_rawgeti(L, -3, i + 1);
        lua_rawset(L, -3);
    }
    lua_rawgeti(L, -2, kLazyTypeKey);  // lets a class table stand for its class (GetComponent)
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(cls.type));
    lua_rawset(L, -3);
    lua_remove(L, -2);
#endif
    lua_setmetatable(L, -2);
    lua_settop(L, base);
}

namespace {

// The member tables of the class, each filled with its own members and then its bases'.
void fillMemberTables(lua_State* L, const StateData* data, ClassInfo& cls) {
    const auto members = membersOf(*data, cls);
    int sizes[std::size(kTables)] = {};
    for (const Member& m : members) ++sizes[static_cast<int>(m.table)];
    for (Table t : kTables) tableRef(L, cls, t, sizes[static_cast<int>(t)]);
    for (const Member& m : members) {
        if (m.named) {
            lua_pushlightuserdata(L, const_cast<std::string*>(internName(m.name)));
            lua_pushcclosure(L, m.function, 1);
        } else {
            lua_pushcfunction(L, m.function);
        }
        setField(L, refOf(cls, m.table), m.name);
    }

    for (const ClassInfo* b : basesOf(*data, cls)) {
        inherit(L, b->methodsRef, cls.methodsRef);
        inherit(L, b->gettersRef, cls.gettersRef);
        inherit(L, b->settersRef, cls.settersRef);
        inherit(L, b->metatableRef, cls.metatableRef);  // custom metamethods; the rest is set below
    }
}

// The instance metatable's lookups; the metatable is on top and stays there.
void setInstanceIndex(lua_State* L, StateData* data, const ClassInfo& cls) {
    if (isEmpty(L, cls.gettersRef)) {
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methodsRef);
    } else {
#if SHELL_LUAJIT
        if (data->indexFactoryRef == LUA_NOREF) {
            luaL_loadbuffer(L, kIndexFactory, sizeof(kIndexFactory) - 1, "=class index");
            data->indexFactoryRef = luaL_ref(L, LUA_REGISTRYINDEX);
        }
        lua_rawgeti(L, LUA_REGISTRYINDEX, data->indexFactoryRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methodsRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls.gettersRef);
        lua_call(L, 2, 1);
#else
        (void)data;
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methodsRef);
        lua_rawgeti(L, LUA_REGISTRYINDEX, cls.gettersRef);
        lua_pushcclosure(L, instanceIndex, 2);
#endif
    }
    lua_setfield(L, -2, "__index");
}

// The instance metatable's assignments; the metatable is on top and stays there.
void setInstanceNewindex(lua_State* L, StateData* data, const ClassInfo& cls) {
#if SHELL_LUAJIT
    if (data->newindexFactoryRef == LUA_NOREF) {
        luaL_loadbuffer(L, kNewindexFactory, sizeof(kNewindexFactory) - 1, "=class newindex");
        data->newindexFactoryRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, data->newindexFactoryRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.settersRef);
    lua_newtable(L);  // `refuse`: the C dispatcher over no setters, which words the error
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(cls.type));
    lua_pushcclosure(L, instanceNewindex, 2);
    lua_call(L, 2, 1);
#else
    (void)data;
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.settersRef);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(cls.type));
    lua_pushcclosure(L, instanceNewindex, 2);
#endif
    lua_setfield(L, -2, "__newindex");
}

// Collection, comparison and printing, where the class set none; the metatable is on top.
void setInstanceDefaults(lua_State* L, const ClassInfo& cls) {
    if (cls.type->value) {
        lua_pushnil(L);  // a value owns nothing; a finalizer would only slow the collector
    } else {
        lua_pushcfunction(L, boxGc);
    }
    lua_setfield(L, -2, "__gc");
    // Value classes may compare by value or print themselves; the rest by identity.
    lua_getfield(L, -1, "__eq");
    if (lua_isnil(L, -1)) {
        lua_pushcfunction(L, boxEq);
        lua_setfield(L, -3, "__eq");
    }
    lua_pop(L, 1);
    lua_getfield(L, -1, "__tostring");
    if (lua_isnil(L, -1)) {
        lua_pushcfunction(L, boxToString);
        lua_setfield(L, -3, "__tostring");
    }
    lua_pop(L, 1);
}

// The class table's lookups, now to the built tables; its metatable is on top.
void setClassTableLookups(lua_State* L, StateData* data, const ClassInfo& cls) {
#if SHELL_LUAJIT
    if (data->classIndexFactoryRef == LUA_NOREF) {
        luaL_loadbuffer(L, kClassIndexFactory, sizeof(kClassIndexFactory) - 1, "=class table index");
        data->classIndexFactoryRef = luaL_ref(L, LUA_REGISTRYINDEX);
    }
    lua_rawgeti(L, LUA_REGISTRYINDEX, data->classIndexFactoryRef);
#endif
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticsRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticGettersRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methodsRef);
    if (auto bases = basesOf(*data, cls); bases.empty()) {
        lua_pushnil(L);
    } else {
        pushClassTable(L, data, *bases.front());
    }
#if SHELL_LUAJIT
    lua_call(L, 4, 1);
#else
    lua_pushcclosure(L, classIndex, 4);
#endif
    lua_setfield(L, -2, "__index");
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticSettersRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.staticsRef);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.methodsRef);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(cls.type));
    lua_pushcclosure(L, classNewindex, 4);
    lua_setfield(L, -2, "__newindex");
}

}  // namespace

void buildClass(lua_State* L, ClassInfo& cls) {
    if (cls.built) return;
    if (!cls.closed) throw ScriptError("class " + cls.type->name + " is used before its registration ends");
    StateData* data = stateData(L);
    for (ClassInfo* b : basesOf(*data, cls)) buildClass(L, *b);
    if (!lua_checkstack(L, 12)) throw ScriptError("no Lua stack left to build class " + cls.type->name);
    cls.built = true;
    int base = lua_gettop(L);

    fillMemberTables(L, data, cls);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls.metatableRef);  // [mt]
    setInstanceIndex(L, data, cls);
    setInstanceNewindex(L, data, cls);
    setInstanceDefaults(L, cls);
    lua_settop(L, base);

    // The class table keeps its metatable; its lookups now go to the built tables. A metatable
    // that a script put in its place is left alone.
    pushClassTable(L, data, cls);
    if (lua_getmetatable(L, -1)) setClassTableLookups(L, data, cls);  // [class, meta]
    lua_settop(L, base);
}

const TypeInfo* classTableType(lua_State* L, int index) {
    const ClassInfo* cls = classOfTable(L, index);
    return cls ? cls->type : nullptr;
}

std::string describeArguments(lua_State* L, int base) {
    std::string text = "(";
    for (int i = base; i <= lua_gettop(L); ++i) {
        if (i > base) text += ", ";
        text += valueTypeName(L, i);
    }
    return text + ")";
}

}  // namespace engine::script::detail
