#pragma once

#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "engine/gfx/Material.h"

namespace engine {

// Reads a renderer feature's settings record (a JSON object) key by key. Each read leaves the
// field alone when the key is absent and throws std::invalid_argument naming the key when its
// value has the wrong kind; done() refuses the keys nobody read.
//   whole numbers: a JSON integer in the int range; numbers: any finite number;
//   materials: a shader's name (a new material of that shader; an unknown name gives none, and
//   the feature reports its missing material) or null for none.
class FeatureSettings {
public:
    explicit FeatureSettings(const nlohmann::json& settings);

    void read(const char* key, int& value);
    void read(const char* key, float& value);
    void read(const char* key, bool& value);
    void read(const char* key, std::string& value);
    void read(const char* key, MaterialPtr& value);
    void done() const;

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
    const nlohmann::json* find(const char* key);

    const nlohmann::json& settings_;
    std::vector<std::string> read_;
    static inline int depth_ = 0;
};

}  // namespace engine
