#pragma once

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "engine/assets/JsonReader.h"
#include "engine/gfx/Material.h"

namespace engine {

// Reads a renderer feature's settings record (a JSON object) key by key. Each read leaves the
// field alone when the key is absent and throws std::invalid_argument naming the key when its
// value does not fit (the JSON reader's rules: whole numbers in the int range, finite numbers in
// the float range, true or false, strings); done() refuses the keys nobody read.
//   materials: a shader's name (a new material of that shader; an unknown name gives none, and
//   the feature reports its missing material) or null for none.
class FeatureSettings {
public:
    explicit FeatureSettings(const nlohmann::json& settings);

    template <class T>
    void read(const char* key, T& value) {
        fields_.read(key, value);
    }
    void read(const char* key, MaterialPtr& value);
    void done() const { fields_.done(); }

    // While one lives, materials are only checked, not made (packing tools check settings
    // before any shader is there).
    class CheckOnly {
    public:
        CheckOnly() { ++depth_; }
        ~CheckOnly() { --depth_; }
        CheckOnly(const CheckOnly&) = delete;
        CheckOnly& operator=(const CheckOnly&) = delete;
    };

private:
    JsonFields fields_;
    static inline int depth_ = 0;
};

}  // namespace engine
