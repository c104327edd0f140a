#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeindex>
#include <vector>

#include "engine/core/Object.h"
#include "engine/script/Lua.h"

namespace engine::script::detail {

// Process-wide facts about one native type: its script name and its registered bases.
// Both are C++ facts, the same in every state, so a check never needs the state.
struct TypeInfo {
    std::string name;
    bool engineObject = false;
    struct Base {
        const TypeInfo* type;
        void* (*upcast)(void*);
    };
    std::vector<Base> bases;
    bool value = false;                    // see isValueType
    mutable std::atomic<int> classId{-1};  // see classIdOf
};

// A value type (Vector3, Color, Rect): plain bytes without identity. Its boxes hold the
// value itself, are never entered into the identity cache and need no finalizer; every
// push is a copy, as these are copies natively.
template <class T>
constexpr bool isValueType =
    std::is_class_v<T> && std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T> &&
    !std::is_polymorphic_v<T> && !std::is_base_of_v<engine::Object, T> &&
    !std::is_base_of_v<std::enable_shared_from_this<T>, T>;

template <class T>
inline TypeInfo typeInfoOf{typeid(T).name(), std::is_base_of_v<engine::Object, T>, {}, isValueType<T>};

template <class T>
const TypeInfo* typeOf() {
    return &typeInfoOf<std::remove_cv_t<T>>;
}

// The dynamic type behind a polymorphic pointer, when some state registered it.
const TypeInfo* registeredDynamicType(const std::type_info& type);
void noteDynamicType(const std::type_info& type, const TypeInfo* info);

// Components that scripts may add by class: registered with their class.
using ComponentFactory = void* (*)(void* gameObject);
void noteComponentFactory(const TypeInfo* type, ComponentFactory factory);
ComponentFactory componentFactory(const TypeInfo* type);

// `p` seen as `from`, converted to `to` through registered bases; nullptr if unrelated.
void* castTo(const TypeInfo* from, void* p, const TypeInfo* to);

// The userdata behind every native object in Lua: a small box with the type and a
// handle. Plain objects are kept alive by `owner`; engine objects are watched through
// `life`, and are gone when life->object is null; assets have both, so that a script's
// handle is one of their owners. A value box (see isValueType) is
// only the first three fields, with the value right behind them: `owner` and `life`
// exist only when !isValue().
struct Box {
    static constexpr std::uint64_t kMagic = 0x78426c6e69427853ull;
    static constexpr std::uint64_t kValueMagic = 0x78426c6e69427856ull;
    std::uint64_t magic = kMagic;
    const TypeInfo* type = nullptr;
    void* ptr = nullptr;  // the object as `type`; null once the box is finalized
    std::shared_ptr<void> owner;
    std::shared_ptr<engine::ObjectLife> life;

    bool isValue() const { return magic == kValueMagic; }
    bool destroyed() const { return !isValue() && life && !life->object; }
};

// What a value box starts with: Box's first fields.
struct ValueHeader {
    std::uint64_t magic = Box::kValueMagic;
    const TypeInfo* type = nullptr;
    void* ptr = nullptr;
};
static_assert(offsetof(Box, owner) == sizeof(ValueHeader));

// The box at `index`, or nullptr for any other value. Our boxes are told apart from
// foreign userdata by size and magic rather than by metatable, which keeps the check
// on every method call to two API calls.
inline Box* toBox(lua_State* L, int index) {
    void* u = lua_touserdata(L, index);
    if (!u || lua_objlen(L, index) < sizeof(ValueHeader)) return nullptr;
    Box* box = static_cast<Box*>(u);
    return box->magic == Box::kMagic || box->magic == Box::kValueMagic ? box : nullptr;
}

// Pushes the one userdata of an object (from the identity cache, or a new box).
// `staticType` is used when the dynamic type is not registered in this state.
struct PushRequest {
    const TypeInfo* staticType = nullptr;
    void* staticPtr = nullptr;
    const std::type_info* dynamicType = nullptr;  // polymorphic objects only
    void* dynamicPtr = nullptr;
    void* identity = nullptr;
    std::shared_ptr<void> owner;
    std::shared_ptr<engine::ObjectLife> life;
    size_t memoryBytes = 0;  // what the object holds that the collector cannot see
};
void pushBox(lua_State* L, PushRequest request);

// The instance metatable of a value class, found in the registry under its TypeInfo
// (one hash lookup); the slow path builds the class on first use and throws when the
// class is not registered in this state.
void pushValueMetatableSlow(lua_State* L, const TypeInfo* type);
inline void pushValueMetatable(lua_State* L, const TypeInfo* type) {
    lua_pushlightuserdata(L, const_cast<TypeInfo*>(type));
    lua_rawget(L, LUA_REGISTRYINDEX);
    if (lua_isnil(L, -1)) {
        lua_pop(L, 1);
        pushValueMetatableSlow(L, type);
    }
}

// A box with the value right behind it: one userdata, no C++ heap.
template <class T>
struct ValueBox {
    static_assert(alignof(T) <= alignof(ValueHeader), "Lua aligns userdata for a box, not more");
    ValueHeader header;
    T value;
};

template <class T>
void pushValue(lua_State* L, const T& value) {
    static_assert(isValueType<T>);
    pushValueMetatable(L, typeOf<T>());                                                 // [mt]
    auto* holder = static_cast<ValueBox<T>*>(lua_newuserdata(L, sizeof(ValueBox<T>)));  // [mt, ud]
    new (&holder->header) ValueHeader;
    new (&holder->value) T(value);
    holder->header.type = typeOf<T>();
    holder->header.ptr = &holder->value;
    lua_insert(L, -2);
    lua_setmetatable(L, -2);  // [ud]
}

}  // namespace engine::script::detail
