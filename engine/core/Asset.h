#pragma once

#include <cstddef>
#include <memory>

#include "engine/core/Object.h"

namespace engine {

// Textures, sprites, fonts, meshes, materials, shaders, render textures and pipeline settings: objects
// held by std::shared_ptr. Whoever uses an asset holds a shared_ptr to it, a script's handle
// included, so the asset lives while anyone still uses it; its weak handle (Ref) turns absent
// when the last owner lets go.
//
// A copy is a new asset: its own instance id and life, the same name.
class Asset : public Object, public std::enable_shared_from_this<Asset> {
public:
    Asset() = default;
    // NOLINTNEXTLINE(bugprone-copy-constructor-init): a copy is a new object with its own instance id
    Asset(const Asset& other) : Object(), std::enable_shared_from_this<Asset>() { setName(other.name()); }
    // Keeps this asset's identity; only what it holds changes.
    Asset& operator=(const Asset& other) {
        setName(other.name());
        return *this;
    }

    const char* typeName() const override { return "Asset"; }

    // Memory held beyond the object itself (pixels, GPU images), so that a script's collector,
    // which sees only its small handle, can count it.
    virtual size_t memoryBytes() const { return 0; }

    // The owner this asset is held by, as T; empty when nobody holds it by shared_ptr
    // (a texture on the stack, say).
    template <class T>
    std::shared_ptr<T> sharedAs() {
        std::shared_ptr<Asset> self = weak_from_this().lock();
        return self ? std::shared_ptr<T>(self, static_cast<T*>(this)) : nullptr;
    }
};

}  // namespace engine
