#pragma once

#include <string>
#include <tuple>
#include <type_traits>
#include <utility>

#include "engine/script/ScriptError.h"
#include "engine/script/Stack.h"
#include "engine/script/detail/Guard.h"

namespace engine::script::detail {

// ---- what a callable takes and gives ------------------------------------------------

template <class R, class... A>
struct Signature {
    using Result = R;
    using Args = std::tuple<A...>;
    // Counts declared parameters: a member function's object is not included, but a free
    // function's self parameter is. The static accessor tests below depend on this.
    static constexpr int arity = sizeof...(A);
};

// Left undefined, so binding an unsupported kind of callable fails to compile.
template <class F>
struct FnTraits;
template <class R, class... A>
struct FnTraits<R (*)(A...)> : Signature<R, A...> {
    static constexpr bool member = false;
};
// noexcept is part of a function's type, so it needs its own match; it then inherits everything
// from the plain form.
template <class R, class... A>
struct FnTraits<R (*)(A...) noexcept> : FnTraits<R (*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...)> : Signature<R, A...> {
    using Class = C;
    static constexpr bool member = true;
};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) noexcept> : FnTraits<R (C::*)(A...)> {};
template <class R, class C, class... A>
struct FnTraits<R (C::*)(A...) const noexcept> : FnTraits<R (C::*)(A...)> {};

// A captureless lambda reads as the free function its call operator describes.
template <class Op>
struct LambdaTraits;
template <class R, class L, class... A>
struct LambdaTraits<R (L::*)(A...) const> : Signature<R, A...> {
    // The call operator is a member function, but the lambda is called as F(args), so it must be
    // treated as a free function.
    static constexpr bool member = false;
};

template <class F>
struct CallableTraits : FnTraits<F> {};
template <class F>
    requires std::is_class_v<F>
struct CallableTraits<F> : LambdaTraits<decltype(&F::operator())> {};

template <auto F>
using TraitsOf = CallableTraits<std::remove_cvref_t<decltype(F)>>;

// The self type of a free function used as a method: its first parameter.
template <class P>
using SelfOf = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<P>>>;

// The type check returns, which may differ from the parameter's type. Keeping it in a local gives
// reference parameters something to bind to during the call.
template <class A>
using Held = decltype(Stack<std::remove_cvref_t<A>>::check(std::declval<lua_State*>(), 0));

// ---- calling with arguments from the stack --------------------------------------------

template <class R>
int pushResult(lua_State* L, R&& value) {
    using D = std::remove_cvref_t<R>;
    // Tested against D itself: deriving from enable_shared_from_this of some base class does not
    // count.
    constexpr bool hasIdentity =
        std::is_base_of_v<engine::Object, D> || std::is_base_of_v<std::enable_shared_from_this<D>, D>;
    // R is a reference only when the callee returned one, so an object returned by value takes the
    // copying branches below.
    if constexpr (std::is_lvalue_reference_v<R> && isBoundClass<D> && hasIdentity) {
        pushPointer(L, &value);  // a reference to a shared or engine object keeps identity; values copy
        return 1;
    } else if constexpr (requires { Stack<D>::count; }) {
        // Such a type pushes several Lua values, and Lua must be told how many are results.
        Stack<D>::push(L, value);
        return Stack<D>::count;
    } else {
        Stack<D>::push(L, value);
        return 1;
    }
}

// A number argument that an overload's match has already seen fit: its conversion
// cannot fail, and gives what Stack's check would give.
template <class T>
constexpr bool isPlainNumber =
    (std::is_integral_v<T> && !std::is_same_v<T, bool>) || std::is_floating_point_v<T>;

template <class A, bool Matched>
Held<A> takeArgument(lua_State* L, int index) {
    using D = std::remove_cvref_t<A>;
    if constexpr (Matched && isPlainNumber<D>) {
        return static_cast<D>(lua_tonumber(L, index));  // integral: the match saw no fraction
    } else {
        return Stack<D>::check(L, index);
    }
}

// Calls `call(args...)` with the Lua values from `base` on, converted to `Args`.
// `Matched`: argumentsMatch has accepted these values for this signature.
template <class R, bool Matched = false, class... A, class Call>
int invokeWith(lua_State* L, int base, std::tuple<A...>*, Call&& call) {
    if constexpr (!Matched) {
        int given = lua_gettop(L) - base + 1;
        if (given > static_cast<int>(sizeof...(A)))
            throwTooManyArguments(static_cast<int>(sizeof...(A)), given);
    }
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        // Braces evaluate left to right, so the first bad argument is the one reported.
        std::tuple<Held<A>...> held{takeArgument<A, Matched>(L, base + static_cast<int>(I))...};
        if constexpr (std::is_void_v<R>) {
            call(static_cast<A>(std::get<I>(held))...);
            return 0;
        } else {
            return pushResult<R>(L, call(static_cast<A>(std::get<I>(held))...));
        }
    }(std::index_sequence_for<A...>{});
}

template <class... A>
bool argumentsMatch(lua_State* L, int base, std::tuple<A...>*) {
    if (lua_gettop(L) - base + 1 != static_cast<int>(sizeof...(A))) return false;
    return [&]<std::size_t... I>(std::index_sequence<I...>) {
        return (Stack<std::remove_cvref_t<A>>::is(L, base + static_cast<int>(I)) && ...);
    }(std::index_sequence_for<A...>{});
}

// Defined only for a non-empty tuple: a free function without parameters has no self and cannot be
// bound as a method.
template <class Tuple>
struct TupleTail;
template <class H, class... T>
struct TupleTail<std::tuple<H, T...>> {
    using Head = H;
    using Type = std::tuple<T...>;
};

// The object a method is called on, and the arguments the script passes after it.
template <class Tr, bool Member = Tr::member>
struct MethodShape {
    using Self = typename Tr::Class;
    using Args = typename Tr::Args;
    static constexpr bool selfByPointer = false;
};
template <class Tr>
struct MethodShape<Tr, false> {
    using First = typename TupleTail<typename Tr::Args>::Head;
    using Self = SelfOf<First>;
    using Args = typename TupleTail<typename Tr::Args>::Type;
    // SelfOf strips pointer and reference alike, so this remembers which of the two the function
    // wants.
    static constexpr bool selfByPointer = std::is_pointer_v<std::remove_cvref_t<First>>;
};

// An instance function: a member function of a class of T (or of one of its bases),
// or a free function whose first parameter is the object.
template <class T, auto F>
struct Method {
    using Tr = TraitsOf<F>;
    static constexpr bool member = Tr::member;
    using Shape = MethodShape<Tr>;
    using Self = typename Shape::Self;
    using Args = typename Shape::Args;

    static int call(lua_State* L) {
        Self* self = checkObject<Self>(L, 1);
        return invokeWith<typename Tr::Result>(L, 2, static_cast<Args*>(nullptr), callOn(self));
    }
    // One overload's turn: false when the call's values do not fit it. The arguments are
    // matched before the object, so a destroyed object is reported only to an overload it
    // fits; the object is looked at once, for both the match and the call.
    static bool tryCall(lua_State* L, int& result) {
        if (!argumentsMatch(L, 2, static_cast<Args*>(nullptr))) return false;
        Self* self = toObject<Self>(L, 1);
        if (!self) return false;
        result = invokeWith<typename Tr::Result, true>(L, 2, static_cast<Args*>(nullptr), callOn(self));
        return true;
    }

private:
    static auto callOn(Self* self) {
        return [self](auto&&... a) -> decltype(auto) {
            if constexpr (Tr::member) {
                return (self->*F)(std::forward<decltype(a)>(a)...);
            } else if constexpr (Shape::selfByPointer) {
                return F(self, std::forward<decltype(a)>(a)...);
            } else {
                return F(*self, std::forward<decltype(a)>(a)...);
            }
        };
    }
};

template <auto F>
struct StaticFunction {
    using Tr = TraitsOf<F>;
    using Args = typename Tr::Args;
    static int call(lua_State* L) {
        return invokeWith<typename Tr::Result>(
            L, 1, static_cast<Args*>(nullptr),
            [](auto&&... a) -> decltype(auto) { return F(std::forward<decltype(a)>(a)...); });
    }
    static bool tryCall(lua_State* L, int& result) {
        if (!argumentsMatch(L, 1, static_cast<Args*>(nullptr))) return false;
        result = invokeWith<typename Tr::Result, true>(
            L, 1, static_cast<Args*>(nullptr),
            [](auto&&... a) -> decltype(auto) { return F(std::forward<decltype(a)>(a)...); });
        return true;
    }
};

std::string describeArguments(lua_State* L, int base);

template <class... Candidates>
int callOverload(lua_State* L, int base) {
    int result = -1;
    bool found = (Candidates::tryCall(L, result) || ...);
    if (!found) throw ScriptError("no overload takes " + describeArguments(L, base));
    return result;
}

// Base 2 leaves index 1 for the object, so a bad value there is worded as a self error, not as an
// argument.
template <class T, auto... F>
int methodThunk(lua_State* L) {
    return guarded(L, CallSite{typeOf<T>(), 2, false}, [](lua_State* L) {
        // A single function skips matching, so its error can name the bad argument instead of
        // saying that no overload fits.
        if constexpr (sizeof...(F) == 1) {
            return (Method<T, F>::call(L), ...);
        } else {
            return callOverload<Method<T, F>...>(L, 2);
        }
    });
}

// Base 1 makes stack indexes and reported argument numbers equal.
template <class T, auto... F>
int staticThunk(lua_State* L) {
    return guarded(L, CallSite{typeOf<T>(), 1, false}, [](lua_State* L) {
        if constexpr (sizeof...(F) == 1) {
            return (StaticFunction<F>::call(L), ...);
        } else {
            return callOverload<StaticFunction<F>...>(L, 1);
        }
    });
}

// ---- properties ---------------------------------------------------------------------
// Accessors are called with (object or class table, key[, value]); the key names the
// member in errors, so they need no upvalues and can be called straight from C.

template <class M>
struct MemberPointer;
template <class V, class C>
struct MemberPointer<V C::*> {
    using Value = V;
    using Class = C;
};

// Base 3 marks the object at index 1 as self in errors; index 2 holds the key.
template <class T, auto G>
int getterThunk(lua_State* L) {
    return guarded(L, CallSite{typeOf<T>(), 3, true}, [](lua_State* L) {
        if constexpr (std::is_member_object_pointer_v<decltype(G)>) {
            using MP = MemberPointer<decltype(G)>;
            auto* self = checkObject<typename MP::Class>(L, 1);
            // The member expression is an lvalue, so its type is a reference, and a nested object
            // with identity is pushed as itself rather than copied.
            return pushResult<decltype((self->*G))>(L, self->*G);
        } else {
            using M = Method<T, G>;
            auto* self = checkObject<typename M::Self>(L, 1);
            if constexpr (M::member) {
                // Called directly, not through invokeWith, whose count check would take the key at
                // index 2 for an argument.
                return pushResult<decltype((self->*G)())>(L, (self->*G)());
            } else if constexpr (M::Shape::selfByPointer) {
                return pushResult<decltype(G(self))>(L, G(self));
            } else {
                return pushResult<decltype(G(*self))>(L, G(*self));
            }
        }
    });
}

// Takes the new value from index 3. Whatever the C++ setter returns is discarded.
template <class T, auto S>
int setterThunk(lua_State* L) {
    return guarded(L, CallSite{typeOf<T>(), 3, true}, [](lua_State* L) {
        if constexpr (std::is_member_object_pointer_v<decltype(S)>) {
            using MP = MemberPointer<decltype(S)>;
            auto* self = checkObject<typename MP::Class>(L, 1);
            using V = typename MP::Value;
            // If check throws, the member keeps its old value.
            self->*S = static_cast<V>(Stack<std::remove_cvref_t<V>>::check(L, 3));
        } else {
            using M = Method<T, S>;
            using V = std::tuple_element_t<0, typename M::Args>;
            auto* self = checkObject<typename M::Self>(L, 1);
            // Held in a local so that a setter taking a reference gets an object that lives
            // through the call.
            Held<V> value = Stack<std::remove_cvref_t<V>>::check(L, 3);
            if constexpr (M::member) {
                (self->*S)(static_cast<V>(value));
            } else if constexpr (M::Shape::selfByPointer) {
                S(self, static_cast<V>(value));
            } else {
                S(*self, static_cast<V>(value));
            }
        }
        return 0;
    });
}

// Index 1 is the class table here and is not read.
template <class T, auto G>
int staticGetterThunk(lua_State* L) {
    return guarded(L, CallSite{typeOf<T>(), 3, true}, [](lua_State* L) {
        // A static data member's address is an ordinary pointer, as is a function's, so functions
        // have to be ruled out before dereferencing.
        if constexpr (std::is_pointer_v<decltype(G)> &&
                      !std::is_function_v<std::remove_pointer_t<decltype(G)>>) {
            return pushResult<decltype((*G))>(L, *G);
        } else {
            return pushResult<decltype(G())>(L, G());
        }
    });
}

template <class T, auto S>
int staticSetterThunk(lua_State* L) {
    return guarded(L, CallSite{typeOf<T>(), 3, true}, [](lua_State* L) {
        if constexpr (std::is_pointer_v<decltype(S)> &&
                      !std::is_function_v<std::remove_pointer_t<decltype(S)>>) {
            using V = std::remove_pointer_t<decltype(S)>;
            *S = static_cast<V>(Stack<std::remove_cvref_t<V>>::check(L, 3));
        } else {
            using V = std::tuple_element_t<0, typename TraitsOf<S>::Args>;
            // The sole parameter is the value, as a static setter has no self.
            Held<V> value = Stack<std::remove_cvref_t<V>>::check(L, 3);
            S(static_cast<V>(value));
        }
        return 0;
    });
}

// Throws for any value. The key at index 2 still names the member, giving text such as "Type.key:
// cannot write a read-only member".
template <class T>
int readOnlyThunk(lua_State* L) {
    return guarded(L, CallSite{typeOf<T>(), 3, true},
                   [](lua_State*) -> int { throw ScriptError("cannot write a read-only member"); });
}

// True for accessors that belong on the class table rather than on instances.
template <auto G>
constexpr bool isStaticAccessor() {
    using P = std::remove_cvref_t<decltype(G)>;
    if constexpr (std::is_member_pointer_v<P>) {
        return false;
    } else if constexpr (std::is_pointer_v<P> && !std::is_function_v<std::remove_pointer_t<P>>) {
        return true;  // a static variable
    } else {
        // A getter with no parameters has nowhere to receive an object; with one parameter, that
        // parameter is self.
        return TraitsOf<G>::arity == 0;
    }
}
template <auto S>
constexpr bool isStaticSetter() {
    using P = std::remove_cvref_t<decltype(S)>;
    if constexpr (std::is_member_pointer_v<P>) {
        return false;
    } else if constexpr (std::is_pointer_v<P> && !std::is_function_v<std::remove_pointer_t<P>>) {
        return true;
    } else {
        // One parameter can only be the value. An instance setter written as a free function takes
        // two, object and value.
        return TraitsOf<S>::arity == 1;
    }
}

}  // namespace engine::script::detail
