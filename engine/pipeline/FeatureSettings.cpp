/*
 * Turns a JSON settings object into typed fields, with materials built from a shader's name.
 */
#include "engine/pipeline/FeatureSettings.h"

#include <stdexcept>

#include "engine/gfx/Shader.h"

namespace engine {

namespace {
// Runs while the constructor's arguments are evaluated, so a value that is not an object throws
// before fields_ is built.
const nlohmann::json& checkedObject(const nlohmann::json& settings) {
    if (!settings.is_object()) throw std::invalid_argument("the settings are not an object");
    return settings;
}
}  // namespace

FeatureSettings::FeatureSettings(const nlohmann::json& settings)
    : fields_(JsonReader::raising<std::invalid_argument>(""), checkedObject(settings), "", "setting") {}

void FeatureSettings::read(const char* key, MaterialPtr& value) {
    const nlohmann::json* v = fields_.any(key);
    if (!v) return;
    if (v->is_null()) {
        value = nullptr;
        return;
    }
    if (!v->is_string())
        fields_.refuse(key, "expected a shader's name or null, got " + JsonReader::describe(*v));
    // Comes after the type check, so a wrong type is still refused while only checking; value
    // stays as it was.
    if (depth_ > 0) return;
    std::shared_ptr<Shader> shader = Shader::find(v->get<std::string>());
    value = shader ? std::make_shared<Material>(shader) : nullptr;
}

}  // namespace engine
