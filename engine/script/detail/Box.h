#pragma once

#include <cstdint>
#include <memory>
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
};

template <class T>
inline TypeInfo typeInfoOf{typeid(T).name(), std::is_base_of_v<engine::Object, T>, {}};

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
// `life`, and are gone when life->object is null.
struct Box {
    static constexpr std::uint64_t kMagic = 0x78426c6e69427853ull;
    std::uint64_t magic = kMagic;
    const TypeInfo* type = nullptr;
    void* ptr = nullptr;  // the object as `type`; null once the box is finalized
    std::shared_ptr<void> owner;
    std::shared_ptr<engine::ObjectLife> life;

    bool destroyed() const { return life && !life->object; }
};

// The box at `index`, or nullptr for any other value. Our boxes are told apart from
// foreign userdata by size and magic rather than by metatable, which keeps the check
// on every method call to two API calls.
inline Box* toBox(lua_State* L, int index) {
    void* u = lua_touserdata(L, index);
    if (!u || lua_objlen(L, index) < sizeof(Box)) return nullptr;
    Box* box = static_cast<Box*>(u);
    return box->magic == Box::kMagic ? box : nullptr;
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
};
void pushBox(lua_State* L, PushRequest request);

}  // namespace engine::script::detail
