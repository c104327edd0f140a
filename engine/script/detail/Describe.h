#pragma once

// The kinds of a member's arguments and results, as scripts see them, taken from the
// same signatures the thunks convert with: the description cannot drift from the calls.
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <type_traits>
#include <vector>

#include "engine/core/Component.h"
#include "engine/script/Stack.h"
#include "engine/script/detail/Invoke.h"
#include "engine/script/detail/StateData.h"

namespace engine::script::detail {

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {
    using Value = T;
};

// An optional argument reads as its kind with "?" after it: "integer?".
template <class A>
std::string kindName() {
    using D = std::remove_cvref_t<A>;
    if constexpr (IsOptional<D>::value) {
        return kindName<typename IsOptional<D>::Value>() + "?";
    } else if constexpr (requires { Stack<D>::name(); }) {
        return Stack<D>::name();
    } else {
        return "any";
    }
}

template <class R>
struct ResultKinds {
    static std::vector<std::string> get() { return {kindName<R>()}; }
};
template <>
struct ResultKinds<void> {
    static std::vector<std::string> get() { return {}; }
};
template <class... T>
struct ResultKinds<std::tuple<T...>> {
    static std::vector<std::string> get() { return {kindName<T>()...}; }
};
template <class R>
std::vector<std::string> resultKinds() {
    return ResultKinds<std::remove_cvref_t<R>>::get();
}

template <class... A>
std::vector<std::string> argumentKinds(std::tuple<A...>*) {
    return {kindName<A>()...};
}

template <class T, auto... F>
std::vector<OverloadKinds> describeMethods() {
    return {OverloadKinds{argumentKinds(static_cast<typename Method<T, F>::Args*>(nullptr)),
                          resultKinds<typename Method<T, F>::Tr::Result>()}...};
}

template <auto... F>
std::vector<OverloadKinds> describeStatics() {
    return {OverloadKinds{argumentKinds(static_cast<typename StaticFunction<F>::Args*>(nullptr)),
                          resultKinds<typename StaticFunction<F>::Tr::Result>()}...};
}

// The value type behind a getter or setter: a field, a static variable, or the
// result or argument of an accessor function.
template <auto G>
std::string getterKind() {
    using P = std::remove_cvref_t<decltype(G)>;
    if constexpr (std::is_member_object_pointer_v<P>) {
        return kindName<typename MemberPointer<P>::Value>();
    } else if constexpr (std::is_pointer_v<P> && !std::is_function_v<std::remove_pointer_t<P>>) {
        return kindName<std::remove_pointer_t<P>>();
    } else {
        return kindName<typename TraitsOf<G>::Result>();
    }
}

// Static setters take the value alone; instance setters take it after the object.
template <bool Static, auto S>
std::string setterKind() {
    using P = std::remove_cvref_t<decltype(S)>;
    if constexpr (std::is_member_object_pointer_v<P>) {
        return kindName<typename MemberPointer<P>::Value>();
    } else if constexpr (std::is_pointer_v<P> && !std::is_function_v<std::remove_pointer_t<P>>) {
        return kindName<std::remove_pointer_t<P>>();
    } else if constexpr (Static || TraitsOf<S>::member) {
        return kindName<std::tuple_element_t<0, typename TraitsOf<S>::Args>>();
    } else {
        return kindName<std::tuple_element_t<0, typename MethodShape<TraitsOf<S>>::Args>>();
    }
}

template <class T, auto G>
std::vector<OverloadKinds> describeGetter() {
    return {OverloadKinds{{}, {getterKind<G>()}}};
}
template <auto G>
std::vector<OverloadKinds> describeStaticGetter() {
    return {OverloadKinds{{}, {getterKind<G>()}}};
}
template <class T, auto S>
std::vector<OverloadKinds> describeSetter() {
    return {OverloadKinds{{setterKind<false, S>()}, {}}};
}
template <auto S>
std::vector<OverloadKinds> describeStaticSetter() {
    return {OverloadKinds{{setterKind<true, S>()}, {}}};
}

template <class T>
constexpr const char* classKind() {
    if constexpr (std::is_base_of_v<engine::Component, T>) {
        return "component";
    } else if constexpr (std::is_base_of_v<engine::Object, T>) {
        return "object";
    } else if constexpr (isValueType<T>) {
        return "value";
    } else {
        return "class";
    }
}

}  // namespace engine::script::detail
