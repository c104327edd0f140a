#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/Asset.h"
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

// An integer taken modulo 2^bits, for codecs whose wire format wraps: 2^32 + 5 written
// as Wrapping<int32_t> is 5, -1 as Wrapping<uint8_t> is 255. Plain integer parameters
// refuse what does not fit instead.
template <class T>
struct Wrapping {
    static_assert(std::is_integral_v<T> && !std::is_same_v<T, bool>);
    T value{};
    operator T() const { return value; }
};

// An integer parameter with a domain narrower than its type (a layer 0..31).
template <class T, T Min, T Max>
struct InRange {
    static_assert(std::is_integral_v<T> && Min <= Max);
    T value{};
    operator T() const { return value; }
};

// The values of an enum that scripts may pass, declared beside the enum's binding:
//   template <> struct EnumRange<WrapMode> {
//       static constexpr WrapMode first = WrapMode::Clamp, last = WrapMode::Repeat;
//   };
// An enum without one cannot cross into native code.
template <class E>
struct EnumRange;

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
template <class T>
struct IsTemplateWrapper<Wrapping<T>> : std::true_type {};
template <class T, T Min, T Max>
struct IsTemplateWrapper<InRange<T, Min, Max>> : std::true_type {};

// A native class that scripts see through registration (not a converted value type).
template <class T>
constexpr bool isBoundClass =
    std::is_class_v<T> && !IsTemplateWrapper<T>::value && !std::is_same_v<T, std::string> &&
    !std::is_same_v<T, std::string_view> && !std::is_same_v<T, ScriptValue> &&
    !std::is_same_v<T, ScriptFunction> && !std::is_same_v<T, ScriptTable> && !std::is_same_v<T, ClassRef>;

[[noreturn, gnu::cold]] inline void badArgument(int index, const char* expected) {
    throw ArgumentError(index, expected);
}

[[noreturn, gnu::cold]] inline void throwDestroyed(const TypeInfo* type) {
    throw DestroyedError(type->name.c_str());
}

// Object pushes and checks, shared by every class type.
// `owner`, when given, is what keeps an asset alive (by default the asset's own shared owner).
template <class T>
void pushPointer(lua_State* L, T* p, std::shared_ptr<void> owner = nullptr) {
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
        if constexpr (std::is_base_of_v<engine::Asset, T>) {
            // A script's handle to an asset is one of its owners, as long as someone shares it.
            request.owner = owner ? std::move(owner)
                                  : const_cast<engine::Asset*>(static_cast<const engine::Asset*>(p))
                                        ->weak_from_this()
                                        .lock();
            request.memoryBytes = p->memoryBytes();
        }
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
    if constexpr (std::is_base_of_v<engine::Asset, T>) {
        pushPointer(L, p.get(), std::const_pointer_cast<std::remove_cv_t<T>>(p));
    } else if constexpr (std::is_base_of_v<engine::Object, T>) {
        pushPointer(L, p.get());
    } else if constexpr (isValueType<std::remove_cv_t<T>>) {
        pushValue(L, *p);  // values have no identity to share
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
// Inlined into every bound function: the check is on the path of each call.
template <class T>
[[gnu::always_inline]] inline T* toObject(lua_State* L, int index) {
    Box* box = toBox(L, index);
    if (!box || !box->ptr) return nullptr;
    void* p = box->type == typeOf<T>() ? box->ptr : castTo(box->type, box->ptr, typeOf<T>());
    if (p && box->destroyed()) throwDestroyed(typeOf<T>());
    return static_cast<T*>(p);
}

template <class T>
[[gnu::always_inline]] inline T* checkObject(lua_State* L, int index) {
    if (T* p = toObject<T>(L, index)) return p;
    badArgument(index, typeOf<T>()->name.c_str());
}

template <class T>
bool isObject(lua_State* L, int index) {
    Box* box = toBox(L, index);
    if (!box || !box->ptr) return false;
    return box->type == typeOf<T>() || castTo(box->type, box->ptr, typeOf<T>());
}

// The std::shared_ptr a plain or asset box holds, aliased to T.
template <class T>
std::shared_ptr<T> sharedFromBox(lua_State* L, int index, T* p) {
    Box* box = toBox(L, index);
    if constexpr (std::is_base_of_v<engine::Asset, std::remove_cv_t<T>>) {
        if (!box->owner) throw ArgumentError(index, "an asset that is shared");
    }
    if constexpr (isValueType<std::remove_cv_t<T>>) {
        if (box->isValue()) return std::make_shared<T>(*p);  // a value box: native code gets a copy
    }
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

namespace detail {

// Lua numbers in [lowest, limit) after dropping the fraction convert to T exactly.
template <class T>
struct IntegerRange {
    static constexpr double lowest = static_cast<double>(std::numeric_limits<T>::min());
    static constexpr double limit =
        static_cast<double>(T(1) << (std::numeric_limits<T>::digits - 1)) * 2.0;  // 2^digits
};

std::string rangeText(long double lowest, long double highest);

template <class T>
const char* integerRangeName() {
    static const std::string text = rangeText(std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
    return text.c_str();
}

// A fraction goes toward zero, as a C cast does; what is not finite or does not fit
// raises the argument error instead of wrapping or being undefined.
template <class T>
bool fitsInteger(double n) {
    double t = std::trunc(n);
    return t >= IntegerRange<T>::lowest && t < IntegerRange<T>::limit;  // false for nan
}

// `domain` names what is taken in the error; a narrower domain than T's is checked by
// the caller on the result.
template <class T>
T checkInteger(lua_State* L, int i, const char* kindName, const char* domain = integerRangeName<T>()) {
    if (lua_type(L, i) != LUA_TNUMBER) badArgument(i, kindName);
    double n = lua_tonumber(L, i);
    if (!fitsInteger<T>(n)) throw ArgumentError(i, domain, true);
    return static_cast<T>(std::trunc(n));
}

}  // namespace detail

template <class T>
struct Stack<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    // For choosing overloads an integer is a number without a fraction that fits.
    static bool is(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) return false;
        lua_Number n = lua_tonumber(L, i);
        return n == std::trunc(n) && detail::fitsInteger<T>(n);
    }
    static T check(lua_State* L, int i) { return detail::checkInteger<T>(L, i, name()); }
    static const char* name() { return "integer"; }
};

template <class T>
struct Stack<Wrapping<T>> {
    using U = std::make_unsigned_t<T>;
    static constexpr int bits = std::numeric_limits<U>::digits;
    static void push(lua_State* L, Wrapping<T> v) { Stack<T>::push(L, v.value); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
    static Wrapping<T> check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) detail::badArgument(i, name());
        double n = lua_tonumber(L, i);
        if (!std::isfinite(n)) throw detail::ArgumentError(i, "finite number", true);
        // fmod is exact, so the remainder is the number's true residue (|r| < 2^bits).
        double r = std::fmod(std::trunc(n), static_cast<double>(U(1) << (bits - 1)) * 2.0);
        std::uint64_t u =
            r >= 0 ? static_cast<std::uint64_t>(r) : std::uint64_t(0) - static_cast<std::uint64_t>(-r);
        return {static_cast<T>(static_cast<U>(u))};  // modular since C++20
    }
    static const char* name() { return "integer"; }
};

template <class T, T Min, T Max>
struct Stack<InRange<T, Min, Max>> {
    static void push(lua_State* L, InRange<T, Min, Max> v) { Stack<T>::push(L, v.value); }
    static bool is(lua_State* L, int i) {
        if (!Stack<T>::is(L, i)) return false;
        T v = static_cast<T>(lua_tonumber(L, i));
        return v >= Min && v <= Max;
    }
    static InRange<T, Min, Max> check(lua_State* L, int i) {
        T v = detail::checkInteger<T>(L, i, Stack<T>::name(), name());
        if (v < Min || v > Max) throw detail::ArgumentError(i, name(), true);
        return {v};
    }
    static const char* name() {
        static const std::string text = detail::rangeText(Min, Max);
        return text.c_str();
    }
};

// Infinities and nan pass, as they are floating-point values too; a finite number
// beyond a float's range does not (the conversion would be undefined).
template <class T>
struct Stack<T, std::enable_if_t<std::is_floating_point_v<T>>> {
    static void push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
    static bool is(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER && fits(lua_tonumber(L, i)); }
    static T check(lua_State* L, int i) {
        if (lua_type(L, i) != LUA_TNUMBER) detail::badArgument(i, name());
        lua_Number n = lua_tonumber(L, i);
        if (!fits(n)) throw detail::ArgumentError(i, "number within float range", true);
        return static_cast<T>(n);
    }
    static const char* name() { return "number"; }

private:
    static bool fits(lua_Number n) {
        if constexpr (sizeof(T) >= sizeof(lua_Number)) {
            return true;
        } else {
            return !std::isfinite(n) ||
                   std::fabs(n) <= static_cast<lua_Number>(std::numeric_limits<T>::max());
        }
    }
};

template <class T>
struct Stack<T, std::enable_if_t<std::is_enum_v<T>>> {
    using U = std::underlying_type_t<T>;
    static constexpr bool declared = requires { EnumRange<T>::first; };
    static void push(lua_State* L, T v) { Stack<U>::push(L, static_cast<U>(v)); }
    static bool is(lua_State* L, int i) {
        static_assert(declared, "declare the script-visible values of this enum with EnumRange");
        return Stack<U>::is(L, i) && inRange(static_cast<U>(lua_tonumber(L, i)));
    }
    static T check(lua_State* L, int i) {
        static_assert(declared, "declare the script-visible values of this enum with EnumRange");
        U v = detail::checkInteger<U>(L, i, name(), rangeName());
        if (!inRange(v)) throw detail::ArgumentError(i, rangeName(), true);
        return static_cast<T>(v);
    }
    static const char* name() { return "integer"; }

private:
    static bool inRange(U v) {
        return v >= static_cast<U>(EnumRange<T>::first) && v <= static_cast<U>(EnumRange<T>::last);
    }
    static const char* rangeName() {
        static const std::string text =
            detail::rangeText(static_cast<U>(EnumRange<T>::first), static_cast<U>(EnumRange<T>::last));
        return text.c_str();
    }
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
        if constexpr (std::is_base_of_v<engine::Asset, T>) {
            // An asset that nobody shares may be a temporary: the script gets its own copy.
            if (v.weak_from_this().expired()) {
                detail::pushPointer(L, std::make_shared<T>(v).get());
                return;
            }
            detail::pushPointer(L, &v);
        } else if constexpr (std::is_base_of_v<engine::Object, T>) {
            detail::pushPointer(L, &v);
        } else if constexpr (detail::isValueType<T>) {
            detail::pushValue(L, v);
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
    static_assert(!std::is_base_of_v<engine::Object, U> || std::is_base_of_v<engine::Asset, U>,
                  "engine objects other than assets cross as pointers or engine::Ref");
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
