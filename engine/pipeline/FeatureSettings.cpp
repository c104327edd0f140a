/*
 * Copies values from a JSON object into typed fields and throws on what does not fit. The reads
 * share find, which notes a key as known even when it is absent. That is why done must come after
 * the last read: it reports the keys that no read asked for. The settings are held by reference,
 * so the JSON must outlive the reader.
 */
#include "engine/pipeline/FeatureSettings.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "engine/gfx/Shader.h"

namespace engine {

namespace {
[[noreturn]] void wrong(const char* key, const char* expected) {
    throw std::invalid_argument(std::string("setting \"") + key + "\": expected " + expected);
}
}  // namespace

FeatureSettings::FeatureSettings(const nlohmann::json& settings) : settings_(settings) {
    if (!settings_.is_object()) throw std::invalid_argument("the settings are not an object");
}

const nlohmann::json* FeatureSettings::find(const char* key) {
    read_.emplace_back(key);
    auto it = settings_.find(key);
    return it == settings_.end() ? nullptr : &*it;
}

void FeatureSettings::read(const char* key, int& value) {
    const nlohmann::json* v = find(key);
    if (!v) return;
    if (!v->is_number_integer()) wrong(key, "a whole number");
    // Reads 64 bits first so that the range can be checked before narrowing: 2147483648 is
    // refused, not wrapped to a negative int.
    const auto n = v->get<int64_t>();
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max()) wrong(key, "a whole number in range");
    value = static_cast<int>(n);
}

void FeatureSettings::read(const char* key, float& value) {
    const nlohmann::json* v = find(key);
    if (!v) return;
    if (!v->is_number()) wrong(key, "a number");
    const double d = v->get<double>();
    // The size is checked while still a double: 1e39 is finite there but too large for a float.
    if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) wrong(key, "a finite number");
    value = static_cast<float>(d);
}

void FeatureSettings::read(const char* key, bool& value) {
    const nlohmann::json* v = find(key);
    if (!v) return;
    if (!v->is_boolean()) wrong(key, "true or false");
    value = v->get<bool>();
}

void FeatureSettings::read(const char* key, std::string& value) {
    const nlohmann::json* v = find(key);
    if (!v) return;
    if (!v->is_string()) wrong(key, "a text");
    value = v->get<std::string>();
}

void FeatureSettings::read(const char* key, MaterialPtr& value) {
    const nlohmann::json* v = find(key);
    if (!v) return;
    if (v->is_null()) {
        value = nullptr;
        return;
    }
    if (!v->is_string()) wrong(key, "a shader's name or null");
    // Comes after the kind check, so under CheckOnly a number is still refused, while a name
    // leaves the field as it was and looks up no shader.
    if (depth_ > 0) return;
    std::shared_ptr<Shader> shader = Shader::find(v->get<std::string>());
    value = shader ? std::make_shared<Material>(shader) : nullptr;
}

void FeatureSettings::done() const {
    for (const auto& [key, v] : settings_.items()) {
        if (std::find(read_.begin(), read_.end(), key) == read_.end()) {
            throw std::invalid_argument("unknown setting \"" + key + "\"");
        }
    }
}

}  // namespace engine
