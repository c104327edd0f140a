/*
 * Finds or creates the Lua userdata of a native object and converts pointers between registered
 * types. pushBox tries the state's identity cache first and boxes the object anew when the cached
 * box is missing, finalized or of an unrelated type. The maps here are process-wide while classes
 * belong to a state, so a type known here can still lack a class in the pushing state; the push
 * then falls back to the static type or throws.
 */
#include "engine/script/detail/Box.h"

#include <new>
#include <unordered_map>

#include "engine/script/ScriptError.h"
#include "engine/script/detail/NativeMemory.h"
#include "engine/script/detail/StateData.h"

namespace engine::script::detail {

namespace {
std::unordered_map<std::type_index, const TypeInfo*>& dynamicTypes() {
    static std::unordered_map<std::type_index, const TypeInfo*> types;
    return types;
}
}  // namespace

const TypeInfo* registeredDynamicType(const std::type_info& type) {
    auto& types = dynamicTypes();
    auto it = types.find(type);
    return it == types.end() ? nullptr : it->second;
}

void noteDynamicType(const std::type_info& type, const TypeInfo* info) {
    dynamicTypes()[type] = info;
}

namespace {
std::unordered_map<const TypeInfo*, ComponentFactory>& factories() {
    static std::unordered_map<const TypeInfo*, ComponentFactory> map;
    return map;
}
}  // namespace

void noteComponentFactory(const TypeInfo* type, ComponentFactory factory) {
    factories()[type] = factory;
}

ComponentFactory componentFactory(const TypeInfo* type) {
    auto it = factories().find(type);
    return it == factories().end() ? nullptr : it->second;
}

// Depth-first search in which each step adjusts the pointer with that base's upcast: from C
// through B to A runs two upcasts. The first path that succeeds wins, and a null `p` cannot be
// told from a failed cast.
void* castTo(const TypeInfo* from, void* p, const TypeInfo* to) {
    if (from == to) return p;
    for (const TypeInfo::Base& base : from->bases) {
        if (void* q = castTo(base.type, base.upcast(p), to)) return q;
    }
    return nullptr;
}

void pushValueMetatableSlow(lua_State* L, const TypeInfo* type) {
    StateData* data = stateData(L);
    ClassInfo* cls = classOf(*data, type);
    if (!cls) throw ScriptError("the native class " + type->name + " is not registered for scripts");
    // The class is built before its metatableRef is read; the metatable is then stored under the
    // TypeInfo's address, where pushValueMetatable finds it next time.
    buildClass(L, *cls);
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_rawset(L, LUA_REGISTRYINDEX);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
}

void pushBox(lua_State* L, PushRequest request) {
    if (request.life && !request.life->object) {
        lua_pushnil(L);  // destroyed: absent, as natively
        return;
    }
    StateData* data = stateData(L);
    lua_rawgeti(L, LUA_REGISTRYINDEX, data->cacheRef);  // [cache]
    lua_pushlightuserdata(L, request.identity);
    lua_rawget(L, -2);  // [cache, cached?]
    if (Box* cached = toBox(L, -1)) {
        // One address can carry unrelated types, as a struct and its first member do, so a hit
        // counts only when it converts to the requested type.
        if (cached->ptr && castTo(cached->type, cached->ptr, request.staticType)) {
            if (!cached->owner)
                cached->owner = std::move(request.owner);  // first pushed before it was shared
            lua_remove(L, -2);
            return;
        }
    }
    lua_pop(L, 1);

    const TypeInfo* type = request.staticType;
    void* ptr = request.staticPtr;
    ClassInfo* cls = nullptr;
    if (request.dynamicType) {
        const TypeInfo* dynamic = registeredDynamicType(*request.dynamicType);
        if (dynamic && dynamic != type) {
            cls = classOf(*data, dynamic);
            if (cls) {
                // Type and pointer change together, since the derived object may start at another
                // address than its base.
                type = dynamic;
                ptr = request.dynamicPtr;
            }
        }
    }
    if (!cls) {
        cls = classOf(*data, type);
        if (!cls) {
            lua_pop(L, 1);
            throw ScriptError("the native class " + type->name + " is not registered for scripts");
        }
    }
    buildClass(L, *cls);

    void* memory = lua_newuserdata(L, sizeof(Box));  // [cache, box]
    Box* box = new (memory) Box;
    box->type = type;
    box->ptr = ptr;
    box->owner = std::move(request.owner);
    box->life = std::move(request.life);
    lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatableRef);
    lua_setmetatable(L, -2);
    lua_pushlightuserdata(L, request.identity);
    lua_pushvalue(L, -2);
    lua_rawset(L, -4);  // cache[identity] = box
    lua_remove(L, -2);
    // Reached for a new box only, so pushes served from the cache do not report the same bytes
    // again.
    noteNativeMemory(L, request.memoryBytes);
}

}  // namespace engine::script::detail
