#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace engine {

class Object;

// Shared by an object and every handle to it. The object pointer turns null the
// moment the object is destroyed, even though its memory lives to the end of the frame.
struct ObjectLife {
    Object* object = nullptr;
};

// Anything with an instance id that handles can point at: scene objects,
// components, assets.
class Object {
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    int instanceId() const { return id_; }
    const std::string& name() const { return name_; }
    void setName(std::string name) { name_ = std::move(name); }

    // False from the moment the object is destroyed.
    bool alive() const { return life_->object != nullptr; }
    const std::shared_ptr<ObjectLife>& life() const { return life_; }

    // Class name shown by diagnostics and scripts.
    virtual const char* typeName() const { return "Object"; }

protected:
    void markDestroyed() { life_->object = nullptr; }

private:
    int id_;
    std::string name_;
    std::shared_ptr<ObjectLife> life_;
};

// Weak handle to an engine object: reads as absent once the object is destroyed.
// Two handles are equal when they denote the same object.
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : life_(object ? object->life() : nullptr) {}

    T* get() const { return life_ && life_->object ? static_cast<T*>(life_->object) : nullptr; }
    T* operator->() const { return get(); }
    T& operator*() const { return *get(); }
    explicit operator bool() const { return get() != nullptr; }
    void reset() { life_.reset(); }

    // Same object, whether or not it is still alive.
    bool operator==(const Ref& other) const { return life_ == other.life_; }
    bool operator==(std::nullptr_t) const { return get() == nullptr; }

    const std::shared_ptr<ObjectLife>& life() const { return life_; }

private:
    std::shared_ptr<ObjectLife> life_;
};

}  // namespace engine
