#pragma once

#include <memory>
#include <string_view>
#include <type_traits>

#include "engine/core/GameObject.h"
#include "engine/script/ScriptState.h"
#include "engine/script/Stack.h"
#include "engine/script/detail/Describe.h"
#include "engine/script/detail/Invoke.h"
#include "engine/script/detail/StateData.h"

namespace engine::script {

namespace detail {

ClassInfo& openClass(lua_State* L, StateData& data, TypeInfo* type, std::string_view scriptName);
void addBase(StateData& data, ClassInfo& cls, const TypeInfo* base);
// Stores a C function under `name`; functions get their name as first upvalue (for
// error messages), accessors get none. Inline: a class has a dozen of these, and the
// call would cost more than the append.
inline void addFunction(StateData& data, ClassInfo& cls, Table table, const char* name, lua_CFunction f,
                        bool named, DescribeMember describe) {
    appendTo(data.members, cls.members, {table, name, f, named, describe});
}
// Stores the value on top of the stack (and pops it).
void addValue(lua_State* L, StateData& data, ClassInfo& cls, Table table, const char* name);
void closeClass(lua_State* L, StateData& data, ClassInfo& cls);
void endClassBatch(StateData& data);

template <class D, class B>
void* upcast(void* p) {
    return static_cast<B*>(static_cast<D*>(p));
}

template <class T>
void* addComponentTo(void* gameObject) {
    return static_cast<engine::Component*>(static_cast<engine::GameObject*>(gameObject)->addComponent<T>());
}

// Process-wide facts about T, the same for every state: noted by the first state that
// registers T, as a hash insert per class and state would cost more than the class table.
template <class T>
void noteTypeOnce() {
    [[maybe_unused]] static const bool noted = [] {
        if constexpr (std::is_polymorphic_v<T>) noteDynamicType(typeid(T), typeOf<T>());
        if constexpr (std::is_base_of_v<engine::Component, T> && std::is_default_constructible_v<T> &&
                      !std::is_abstract_v<T> && !std::is_base_of_v<engine::Transform, T>) {
            noteComponentFactory(typeOf<T>(), &addComponentTo<T>);
        }
        return true;
    }();
}

template <class T, class... A>
std::shared_ptr<T> construct(A... args) {
    return std::make_shared<T>(std::move(args)...);
}

template <class T, class... A>
T constructValue(A... args) {
    return T(std::move(args)...);
}

}  // namespace detail

// Registers one native class under a dotted script name, creating the namespace tables
// on the way ("GameLib.socket.ByteArray"). Members are given as compile-time callables
// so that every binding is a plain C function:
//
//   state.beginClass<ByteArray>("GameLib.socket.ByteArray")
//       .constructor<>()                                   // ByteArray.New()
//       .method<&ByteArray::writeInt>("writeInt")          // obj:writeInt(5)
//       .method<&Util::randomInt, &Util::randomFloat>("Random")  // overloads by count and kinds
//       .staticMethod<&ByteArray::fromText>("fromText")    // ByteArray.fromText(s)
//       .var<&ByteArray::position>("position")             // field, read and write
//       .readonly<&ByteArray::length>("length")            // field or getter
//       .property<&Obj::size, &Obj::setSize>("size")       // getter and setter
//       .var<&AppConst::version>("Version")                // a static variable
//       .constant("GameFrameRate", 30)
//       .end();
//
// Member names are literals (or other text that outlives every state): they are kept
// as given. Free functions and captureless lambdas whose first parameter is the object work as
// methods and accessors. Bases must be registered first; their members are copied in.
// Plain classes cross as std::shared_ptr, engine objects as weak handles.
template <class T>
class ClassBuilder {
public:
    ClassBuilder(ScriptState& state, std::string_view scriptName)
        : L_(state.lua()),
          data_(state.data_.get()),
          cls_(&detail::openClass(L_, *data_, &detail::typeInfoOf<T>, scriptName)) {
        detail::noteTypeOnce<T>();
        cls_->kind = detail::classKind<T>();
    }
    ClassBuilder(const ClassBuilder&) = delete;
    ClassBuilder& operator=(const ClassBuilder&) = delete;
    ~ClassBuilder() {
        if (cls_) detail::closeClass(L_, *data_, *cls_);
    }

    template <class B>
    ClassBuilder& base() {
        static_assert(std::is_base_of_v<B, T>, "base<B>() needs B to be a base class of T");
        auto& bases = detail::typeInfoOf<T>.bases;
        bool known = false;
        for (const auto& b : bases) known = known || b.type == detail::typeOf<B>();
        if (!known) bases.push_back({detail::typeOf<B>(), &detail::upcast<T, B>});
        detail::addBase(*data_, *cls_, detail::typeOf<B>());
        return *this;
    }

    // "New" with these argument types; the object is made with std::make_shared.
    template <class... A>
    ClassBuilder& constructor() {
        static_assert(!std::is_base_of_v<engine::Object, T>, "engine objects are not created with New");
        if constexpr (detail::isValueType<T>) {
            return staticMethod<&detail::constructValue<T, A...>>("New");
        } else {
            return staticMethod<&detail::construct<T, A...>>("New");
        }
    }

    template <auto... F>
    ClassBuilder& method(const char* name) {
        detail::addFunction(*data_, *cls_, detail::Table::Methods, name, &detail::methodThunk<T, F...>, true,
                            &detail::describeMethods<T, F...>);
        return *this;
    }

    template <auto... F>
    ClassBuilder& staticMethod(const char* name) {
        detail::addFunction(*data_, *cls_, detail::Table::Statics, name, &detail::staticThunk<T, F...>, true,
                            &detail::describeStatics<F...>);
        return *this;
    }

    // A field (member or static), read and write.
    template <auto M>
    ClassBuilder& var(const char* name) {
        return property<M, M>(name);
    }

    // A field or a getter; writes raise an error.
    template <auto G>
    ClassBuilder& readonly(const char* name) {
        if constexpr (detail::isStaticAccessor<G>()) {
            addAccessor(detail::Table::StaticGetters, name, &detail::staticGetterThunk<T, G>,
                        &detail::describeStaticGetter<G>);
            addAccessor(detail::Table::StaticSetters, name, &detail::readOnlyThunk<T>, nullptr);
        } else {
            addAccessor(detail::Table::Getters, name, &detail::getterThunk<T, G>,
                        &detail::describeGetter<T, G>);
            addAccessor(detail::Table::Setters, name, &detail::readOnlyThunk<T>, nullptr);
        }
        return *this;
    }

    template <auto G, auto S>
    ClassBuilder& property(const char* name) {
        static_assert(detail::isStaticAccessor<G>() == detail::isStaticSetter<S>(),
                      "getter and setter must both be static or both be members");
        if constexpr (detail::isStaticAccessor<G>()) {
            addAccessor(detail::Table::StaticGetters, name, &detail::staticGetterThunk<T, G>,
                        &detail::describeStaticGetter<G>);
            addAccessor(detail::Table::StaticSetters, name, &detail::staticSetterThunk<T, S>,
                        &detail::describeStaticSetter<S>);
        } else {
            addAccessor(detail::Table::Getters, name, &detail::getterThunk<T, G>,
                        &detail::describeGetter<T, G>);
            addAccessor(detail::Table::Setters, name, &detail::setterThunk<T, S>,
                        &detail::describeSetter<T, S>);
        }
        return *this;
    }

    // A value on the class table that scripts cannot change.
    template <class V>
    ClassBuilder& constant(const char* name, const V& value) {
        script::push(L_, value);
        detail::addValue(L_, *data_, *cls_, detail::Table::Statics, name);
        return *this;
    }

    // A metamethod of instances ("__call", "__add", "__tostring", ...), written like a method.
    template <auto F>
    ClassBuilder& metamethod(const char* name) {
        detail::addFunction(*data_, *cls_, detail::Table::Metatable, name, &detail::methodThunk<T, F>, true,
                            &detail::describeMethods<T, F>);
        return *this;
    }

    // Finishes the class; the destructor does it when not called.
    void end() {
        if (cls_) detail::closeClass(L_, *data_, *cls_);
        cls_ = nullptr;
    }

private:
    void addAccessor(detail::Table table, const char* name, lua_CFunction f,
                     detail::DescribeMember describe) {
        detail::addFunction(*data_, *cls_, table, name, f, false, describe);
    }

    lua_State* L_;
    detail::StateData* data_;
    detail::ClassInfo* cls_;
};

inline ScriptState::ClassBatch ScriptState::beginClassBatch() {
    if (!alive()) throw ScriptError("the script state is closed");
    data_->batch.open = true;
    return ClassBatch(data_.get());
}

inline ScriptState::ClassBatch::~ClassBatch() {
    detail::endClassBatch(*data_);
}

template <class T>
ClassBuilder<T> ScriptState::beginClass(std::string_view scriptName) {
    if (!alive()) throw ScriptError("the script state is closed");
    return ClassBuilder<T>(*this, scriptName);
}

}  // namespace engine::script
