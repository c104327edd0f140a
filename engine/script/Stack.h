#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/Object.h"
#include "engine/script/Lua.h"
#include "engine/script/detail/ArgumentError.h"
#include "engine/script/detail/Box.h"

namespace engine::script {

class ScriptValue;
class ScriptFunction;
class ScriptTable;
struct ClassRef;

// A byte array crossing into Lua: one copy into the Lua heap when pushed, none on the
// native side. Checked from a Lua string, it points into that string for the call.
using Bytes = std::span<const std::uint8_t>;

// Stack<T> converts one native type: push(L, value), check(L, index) which throws
// detail::ArgumentError on a wrong kind, is(L, index) for overload choice, and
// name() for messages. Every binding goes through these.
template <class T, class = void>
struct Stack;

namespace detail {

template <class T>
struct IsTemplateWrapper : std::false_type {};
template <class T, class A>
struct IsTemplateWrapper<std::vector<T, A>> : std::true_type {};
template <class T>
struct IsTemplateWrapper<std::optional<T>> : std::true_type {};
template <class T>
struct IsTemplateWrapper<std::function<T>> : std::true_type {};
template <class T>
struct IsTemplateWrapper<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsTemplateWrapper<engine::Ref<T>> : std::true_type {};
template <class... T>
struct IsTemplateWrapper<std::tuple<T...>> : std::true_type {};
template <class T, std::size_t N>
struct IsTemplateWrapper<std::span<T, N>> : std::true_type {};

// A native class that scripts see through registration (not a converted value type).
template <class T>
constexpr bool isBoundClass =
    std::is_class_v<T> && !IsTemplateWrapper<T>::value && !std::is_same_v<T, std::string> &&
    !std::is_same_v<T, std::string_view> && !std::is_same_v<T, ScriptValue> &&
    !std::is_same_v<T, ScriptFunction> && !std::is_same_v<T, ScriptTable> && !std::is_same_v<T, ClassRef>;

[[noreturn]] inline void badArgument(int index, const char* expected) {
    throw ArgumentError(index, expected);
}

// Object pushes and checks, shared by every class type.
template <class T>
void pushPointer(lua_State* L, T* p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    PushRequest request;
    request.staticType = typeOf<T>();
    request.staticPtr = const_cast<void*>(static_cast<const void*>(p));
    if constexpr (std::is_polymorphic_v<T>) {
        request.dynamicType = &typeid(*p);
        request.dynamicPtr = const_cast<void*>(dynamic_cast<const void*>(p));
    }
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        request.life = p->life();
        request.identity = request.life.get();
    } else {
        static_assert(
            std::is_base_of_v<std::enable_shared_from_this<std::remove_cv_t<T>>, std::remove_cv_t<T>>,
            "a plain class crosses into Lua as std::shared_ptr; to push a raw pointer or "
            "reference the class must derive from std::enable_shared_from_this");
        request.owner = std::const_pointer_cast<std::remove_cv_t<T>>(p->shared_from_this());
        request.identity = request.dynamicPtr ? request.dynamicPtr : request.staticPtr;
    }
    pushBox(L, std::move(request));
}

template <class T>
void pushShared(lua_State* L, const std::shared_ptr<T>& p) {
    if (!p) {
        lua_pushnil(L);
        return;
    }
    if constexpr (std::is_base_of_v<engine::Object, T>) {
        pushPointer(L, p.get());
    } else {
        PushRequest request;
        request.staticType = typeOf<T>();
        request.staticPtr = const_cast<void*>(static_cast<const void*>(p.get()));
        if constexpr (std::is_polymorphic_v<T>) {
            request.dynamicType = &typeid(*p);
            request.dynamicPtr = const_cast<void*>(dynamic_cast<const void*>(p.get()));
        }
        request.identity = request.dynamicPtr ? request.dynamicPtr : request.staticPtr;
        request.owner = std::const_pointer_cast<std::remove_cv_t<T>>(p);
        pushBox(L, std::move(request));
    }
}

// The box at `index` as a T, or nullptr when the value is not one (nil included).
// Throws when it is one but destroyed.
template <class T>
T* toObject(lua_State* L, int index) {
    Box* box = toBox(L, index);
    if (!box || !box->ptr) return nullptr;
    void* p = box->type == typeOf<T>() ? box->ptr : castTo(box->type, box->ptr, typeOf<T>());
    if (p && box->destroyed()) throw DestroyedError(typeOf<T>()->name.c_str());
    return static_cast<T*>(p);
}

template <class T>
T* checkObject(lua_State* L, int index) {
    if (T* p = toObject<T>(L, index)) return p;
    badArgument(index, typeOf<T>()->name.c_str());
}

template <class T>
bool isObject(lua_State* L, int index) {
    Box* box = toBox(L, index);
    if (!box || !box->ptr) return false;
    return box->type == typeOf<T>() || castTo(box->type, box->ptr, typeOf<T>());
}

// The std::shared_ptr a plain box holds, aliased to T.
template <class T>
std::shared_ptr<T> sharedFromBox(lua_State* L, int index, T* p) {
    Box* box = toBox(L, index);
    return std::shared_ptr<T>(box->owner, p);
}

}  // namespace detail

// ---- values ----------------------------------------------------------------------

template <>
struct Stack<bool> {
    static void push(lua_State* L, bool v) { lua_pushboolean(L, v); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
    static bool check(lua_State* L, int i) {
        if (!is(L, i)) detail::badArgument(i, name());
        return lua_toboolean(L, i) != 0;
    }
    static const char* name() { return "boolean"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    // For choosing overloads an integer is a number without a fraction.
    static bool is(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) return false;
        lua_Number n = lua_tonumber(L, i);
        return n == static_cast<lua_Number>(static_cast<std::int64_t>(n));
    }
    static T check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) detail::badArgument(i, name());
        return static_cast<T>(static_cast<std::int64_t>(lua_tonumber(L, i)));
    }
    static const char* name() { return "integer"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static T check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) detail::badArgument(i, name());
        return static_cast<T>(lua_tonumber(L, i));
    }
    static const char* name() { return "number"; }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static void push(lua_State* L, T v) { Stack<U>::push(L, static_cast<U>(v)); }
    static bool is(lua_State* L, int i) { return Stack<U>::is(L, i); }
    static T check(lua_State* L, int i) { return static_cast<T>(Stack<U>::check(L, i)); }
    static const char* name() { return "integer"; }
};

// Texts accept numbers too, as Lua's own string functions do.
template <>
struct Stack<std::string_view> {
    static void push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static std::string_view check(lua_State* L, int i) {
        int t = lua_type(L, i);
        if (t != LUA_TSTRING && t != LUA_TNUMBER) detail::badArgument(i, name());
        size_t size = 0;
        const char* s = lua_tolstring(L, i, &size);
        return {s, size};
    }
    static const char* name() { return "string"; }
};

template <>
struct Stack<std::string> {
    static void push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
    static bool is(lua_State* L, int i) { return Stack<std::string_view>::is(L, i); }
    static std::string check(lua_State* L, int i) {
        return std::string(Stack<std::string_view>::check(L, i));
    }
    static const char* name() { return "string"; }
};

template <>
struct Stack<const char*> {
    static void push(lua_State* L, const char* v) {
        if (v)
            lua_pushstring(L, v);
        else
            lua_pushnil(L);
    }
    static bool is(lua_State* L, int i) { return Stack<std::string_view>::is(L, i); }
    static const char* check(lua_State* L, int i) { return Stack<std::string_view>::check(L, i).data(); }
    static const char* name() { return "string"; }
};

template <std::size_t N>
struct Stack<char[N]> : Stack<const char*> {};

template <>
struct Stack<Bytes> {
    static void push(lua_State* L, Bytes v) {
        lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
    }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
    static Bytes check(lua_State* L, int i) {
        if (!is(L, i)) detail::badArgument(i, name());
        size_t size = 0;
        const char* s = lua_tolstring(L, i, &size);
        return {reinterpret_cast<const std::uint8_t*>(s), size};
    }
    static const char* name() { return "string (bytes)"; }
};

template <>
struct Stack<std::vector<std::uint8_t>> {
    static void push(lua_State* L, const std::vector<std::uint8_t>& v) { Stack<Bytes>::push(L, v); }
    static bool is(lua_State* L, int i) { return Stack<Bytes>::is(L, i); }
    static std::vector<std::uint8_t> check(lua_State* L, int i) {
        Bytes b = Stack<Bytes>::check(L, i);
        return {b.begin(), b.end()};
    }
    static const char* name() { return Stack<Bytes>::name(); }
};

// A C function, for the layer's own helpers.
template <>
struct Stack<lua_CFunction> {
    static void push(lua_State* L, lua_CFunction f) { lua_pushcfunction(L, f); }
    static bool is(lua_State* L, int i) { return lua_iscfunction(L, i) != 0; }
    static lua_CFunction check(lua_State* L, int i) {
        if (!is(L, i)) detail::badArgument(i, name());
        return lua_tocfunction(L, i);
    }
    static const char* name() { return "C function"; }
};

template <>
struct Stack<ScriptValue> {
    static void push(lua_State* L, const ScriptValue& v);
    static bool is(lua_State*, int) { return true; }
    static ScriptValue check(lua_State* L, int i);
    static const char* name() { return "any value"; }
};

template <>
struct Stack<ScriptFunction> {
    static void push(lua_State* L, const ScriptFunction& v);
    static bool is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TFUNCTION; }
    static ScriptFunction check(lua_State* L, int i);
    static const char* name() { return "function"; }
};

template <>
struct Stack<ScriptTable> {
    static void push(lua_State* L, const ScriptTable& v);
    static bool is(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_type(L, i) == LUA_TTABLE; }
    static ScriptTable check(lua_State* L, int i);
    static const char* name() { return "table"; }
};

template <class T>
struct Stack<std::optional<T>> {
    static void push(lua_State* L, const std::optional<T>& v) {
        if (v)
            Stack<T>::push(L, *v);
        else
            lua_pushnil(L);
    }
    static bool is(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::is(L, i); }
    static std::optional<T> check(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return std::nullopt;
        return Stack<T>::check(L, i);
    }
    static const char* name() { return Stack<T>::name(); }
};

// Arrays cross as Lua sequences.
template <class T, class A>
struct Stack<std::vector<T, A>, std::enable_if_t<!std::is_same_v<T, std::uint8_t>>> {
    static void push(lua_State* L, const std::vector<T, A>& v) {
        lua_createtable(L, static_cast<int>(v.size()), 0);
        for (size_t k = 0; k < v.size(); ++k) {
            Stack<T>::push(L, v[k]);
            lua_rawseti(L, -2, static_cast<int>(k + 1));
        }
    }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
    static std::vector<T, A> check(lua_State* L, int i) {
        if (!is(L, i)) detail::badArgument(i, name());
        if (i < 0) i = lua_gettop(L) + i + 1;
        std::vector<T, A> out;
        int n = static_cast<int>(lua_objlen(L, i));
        out.reserve(n);
        for (int k = 1; k <= n; ++k) {
            lua_rawgeti(L, i, k);
            struct Pop {
                lua_State* L;
                ~Pop() { lua_pop(L, 1); }
            } pop{L};
            out.push_back(Stack<T>::check(L, -1));
        }
        return out;
    }
    static const char* name() { return "table (array)"; }
};

// ---- native objects --------------------------------------------------------------

// A class passed by value or reference: the object in the box.
template <class T>
struct Stack<T, std::enable_if_t<detail::isBoundClass<T>>> {
    static void push(lua_State* L, const T& v) {
        if constexpr (std::is_base_of_v<engine::Object, T>) {
            detail::pushPointer(L, &v);
        } else {
            detail::pushShared(L, std::make_shared<T>(v));
        }
    }
    static bool is(lua_State* L, int i) { return detail::isObject<T>(L, i); }
    static T& check(lua_State* L, int i) { return *detail::checkObject<T>(L, i); }
    static const char* name() { return detail::typeOf<T>()->name.c_str(); }
};

template <class T>
struct Stack<T*, std::enable_if_t<detail::isBoundClass<std::remove_cv_t<T>>>> {
    using U = std::remove_cv_t<T>;
    static void push(lua_State* L, T* v) { detail::pushPointer<T>(L, v); }
    static bool is(lua_State* L, int i) { return lua_isnoneornil(L, i) || detail::isObject<U>(L, i); }
    static T* check(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        return detail::checkObject<U>(L, i);
    }
    static const char* name() { return detail::typeOf<U>()->name.c_str(); }
};

template <class T>
struct Stack<std::shared_ptr<T>> {
    using U = std::remove_cv_t<T>;
    static_assert(!std::is_base_of_v<engine::Object, U>, "engine objects cross as pointers or engine::Ref");
    static void push(lua_State* L, const std::shared_ptr<T>& v) { detail::pushShared(L, v); }
    static bool is(lua_State* L, int i) { return lua_isnoneornil(L, i) || detail::isObject<U>(L, i); }
    static std::shared_ptr<T> check(lua_State* L, int i) {
        if (lua_isnoneornil(L, i)) return nullptr;
        U* p = detail::checkObject<U>(L, i);
        return detail::sharedFromBox<T>(L, i, p);
    }
    static const char* name() { return detail::typeOf<U>()->name.c_str(); }
};

// Engine handles: a destroyed object reads as nil, as it reads as absent natively.
template <class T>
struct Stack<engine::Ref<T>> {
    static void push(lua_State* L, const engine::Ref<T>& v) { detail::pushPointer<T>(L, v.get()); }
    static bool is(lua_State* L, int i) { return Stack<T*>::is(L, i); }
    static engine::Ref<T> check(lua_State* L, int i) { return engine::Ref<T>(Stack<T*>::check(L, i)); }
    static const char* name() { return Stack<T*>::name(); }
};

// Several results.
template <class... T>
struct Stack<std::tuple<T...>> {
    static void push(lua_State* L, const std::tuple<T...>& v) {
        std::apply([L](const auto&... e) { (Stack<std::remove_cvref_t<decltype(e)>>::push(L, e), ...); }, v);
    }
    static constexpr int count = sizeof...(T);
};

// A class table standing for its class, as in go:GetComponent(Engine.Transform).
struct ClassRef {
    const detail::TypeInfo* type = nullptr;
};
namespace detail {
const TypeInfo* classTableType(lua_State* L, int index);
}
template <>
struct Stack<ClassRef> {
    static bool is(lua_State* L, int i) { return detail::classTableType(L, i) != nullptr; }
    static ClassRef check(lua_State* L, int i) {
        const detail::TypeInfo* type = detail::classTableType(L, i);
        if (!type) detail::badArgument(i, name());
        return {type};
    }
    static const char* name() { return "class"; }
};

template <class T>
void push(lua_State* L, const T& value) {
    Stack<std::remove_cvref_t<T>>::push(L, value);
}

}  // namespace engine::script
