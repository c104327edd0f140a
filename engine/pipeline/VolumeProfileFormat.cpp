/*
 * Turns JSON text into a VolumeProfile. Loading hands a package entry's text to the parser, which
 * makes the profile and walks the component list; each component looks up its own parameters in
 * the JSON, and a parameter ends in a conversion chosen by its kind. One JsonReader is passed all
 * the way down, so that a failure in a nested value is still raised as a VolumeProfileError.
 */
#include "engine/pipeline/VolumeProfileFormat.h"

#include <nlohmann/json.hpp>
#include <optional>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/JsonReader.h"
#include "engine/assets/ObjectTemplate.h"

namespace engine {

namespace {

using json = nlohmann::json;

// The casts are unchecked, so kind() must agree with the parameter's class. The three float kinds
// share FloatParameter's setter; a kind without a case here would leave its value unread.
void readValue(const JsonReader& in, VolumeParameter& p, const json& v, const std::string& where) {
    switch (p.kind()) {
        case VolumeParameterKind::Float:
        case VolumeParameterKind::MinFloat:
        case VolumeParameterKind::ClampedFloat:
            static_cast<FloatParameter&>(p).setValue(in.value<float>(v, where));
            return;
        case VolumeParameterKind::Bool:
            static_cast<BoolParameter&>(p).setValue(in.value<bool>(v, where));
            return;
        case VolumeParameterKind::Int:
            static_cast<IntParameter&>(p).setValue(in.value<int>(v, where));
            return;
        case VolumeParameterKind::Color:
            static_cast<ColorParameter&>(p).setValue(in.value<Color>(v, where));
            return;
    }
}

// A bare value overrides; the object form sets the value and the flag.
void readParameter(const JsonReader& in, VolumeParameter& p, const json& v, const std::string& where) {
    if (!v.is_object()) {
        readValue(in, p, v, where);
        p.overrideState = true;
        return;
    }
    JsonFields f(in, v, where);
    if (const json* given = f.any("value")) readValue(in, p, *given, f.where("value"));
    // `{"value": 0.3, "override": false}` stores 0.3 with the flag off, while `{}` keeps the value
    // as it was and turns the flag on.
    p.overrideState = f.get("override", true);
    f.done();
}

void readComponent(const JsonReader& in, VolumeProfile& profile, const json& j, size_t index) {
    const std::string where = "component " + std::to_string(index);
    if (!j.is_object()) in.fail(where, "expected an object, got " + JsonReader::describe(j));
    JsonFields f(in, j, where);
    std::optional<std::string> typeName = f.optional<std::string>("type");
    if (!typeName) f.fail("\"type\" must be a component type name");
    const VolumeComponentType* type = VolumeComponentRegistry::find(*typeName);
    if (!type) f.fail("unknown component type \"" + *typeName + "\"");
    // Failures from here on name the type instead of the position in the list.
    f.setPlace(*typeName);
    const bool active = f.get("active", true);
    const json* parameters = f.any("parameters");
    f.done();
    if (parameters && !parameters->is_object()) {
        f.refuse("parameters", "expected an object, got " + JsonReader::describe(*parameters));
    }
    // add() hands back a component that is already there, so without this check a second entry
    // would quietly be merged into the first.
    if (profile.has(*type)) f.fail("appears twice");
    VolumeComponent& c = profile.add(*type);
    c.active = active;
    if (!parameters) return;
    JsonFields values(in, *parameters, *typeName, "parameter");
    for (size_t i = 0; i < c.parameters().size(); ++i) {
        // Names and parameters are parallel lists: index i means the same parameter in both.
        const std::string name(c.parameterNames()[i]);
        if (const json* v = values.any(name))
            readParameter(in, *c.parameters()[i], *v, *typeName + "." + name);
    }
    values.done();
}

}  // namespace

std::shared_ptr<VolumeProfile> parseVolumeProfile(std::string_view text, const std::string& name) {
    const JsonReader in = JsonReader::raising<VolumeProfileError>("volume profile '" + name + "'");
    json j;
    try {
        j = ObjectTemplate::parseJson(text, name);
    } catch (const TemplateError& e) {
        // The message may open with "template 'x': " for a profile x; that is cut, because the
        // reader already names the profile. A message that starts otherwise is kept whole.
        std::string what = e.what();
        if (std::string prefix = "template '" + name + "': "; what.starts_with(prefix))
            what.erase(0, prefix.size());
        in.fail("", what);
    }
    if (!j.is_object()) in.fail("", "expected an object, got " + JsonReader::describe(j));
    JsonFields f(in, j, "");
    const json* components = f.array("components");
    f.done();
    auto profile = std::make_shared<VolumeProfile>();
    profile->setName(name);
    // Without a component list the pointer is null and the profile comes back empty.
    for (size_t i = 0; components && i < components->size(); ++i)
        readComponent(in, *profile, (*components)[i], i);
    return profile;
}

std::shared_ptr<VolumeProfile> loadVolumeProfile(AssetPackage& package, const std::string& name) {
    std::optional<std::string> text = package.loadText(name);
    if (!text) return nullptr;
    return parseVolumeProfile(*text, name);
}

}  // namespace engine
