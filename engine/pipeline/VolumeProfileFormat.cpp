/*
 * Builds a volume profile from JSON text. parseVolumeProfile() checks the outer object and hands
 * the list entries to Reader::component() one by one, which looks up the type, adds the component
 * to the profile and passes parameter values to Reader::value(). The steps after a check rely on
 * fail() not returning. Since the profile is handed out only at the end, a failure part way leaves
 * the caller with no half-filled profile.
 */
#include "engine/pipeline/VolumeProfileFormat.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/JsonReader.h"
#include "engine/assets/ObjectTemplate.h"

namespace engine {

namespace {

using json = nlohmann::json;

class Reader : public JsonReader<VolumeProfileError> {
public:
    explicit Reader(const std::string& name) : JsonReader("volume profile '" + name + "'") {}

    void value(VolumeParameter& p, const json& v, const std::string& where) const {
        switch (p.kind()) {
            case VolumeParameterKind::Float:
            case VolumeParameterKind::MinFloat:
            case VolumeParameterKind::ClampedFloat:
                // A number outside the parameter's range is no error here: setValue() brings it to
                // the nearest end, so 1.5 for a range of 0 to 1 is stored as 1.
                static_cast<FloatParameter&>(p).setValue(number(v, where));
                return;
            case VolumeParameterKind::Bool:
                if (!v.is_boolean()) fail(where, "expected true or false");
                static_cast<BoolParameter&>(p).setValue(v.get<bool>());
                return;
            case VolumeParameterKind::Int: {
                if (!v.is_number_integer()) fail(where, "expected a whole number");
                // The JSON library keeps non-negative literals as unsigned, so they are compared
                // as unsigned. Read as int64_t first, 18446744073709551615 would turn into -1 and
                // pass the range check.
                if (v.is_number_unsigned() ? v.get<uint64_t>() > uint64_t(std::numeric_limits<int>::max())
                                           : v.get<int64_t>() < std::numeric_limits<int>::min() ||
                                                 v.get<int64_t>() > std::numeric_limits<int>::max()) {
                    fail(where, "number out of range");
                }
                static_cast<IntParameter&>(p).setValue(static_cast<int>(v.get<int64_t>()));
                return;
            }
            case VolumeParameterKind::Color: {
                if (!v.is_array() || v.size() < 3 || v.size() > 4) fail(where, "expected [r, g, b] or [r, g, b, a]");
                // Three numbers give an opaque colour: [1, 0, 0] is stored with alpha 1.
                Color c(number(v[0], where), number(v[1], where), number(v[2], where),
                        v.size() == 4 ? number(v[3], where) : 1.0f);
                static_cast<ColorParameter&>(p).setValue(c);
                return;
            }
        }
    }

    void component(VolumeProfile& profile, const json& j, size_t index) const {
        // Errors name the component by its zero-based position until its type is known, and by
        // type name from then on.
        std::string where = "component " + std::to_string(index);
        if (!j.is_object()) fail(where, "expected an object");
        auto type = j.find("type");
        if (type == j.end() || !type->is_string()) fail(where, "\"type\" must be a component type name");
        std::string typeName = type->get<std::string>();
        const VolumeComponentType* t = VolumeComponentRegistry::find(typeName);
        if (!t) fail(where, "unknown component type \"" + typeName + "\"");
        where = typeName;
        onlyKeys(j, {"type", "active", "parameters"}, where);
        // Must come before add(), which returns an existing component of the type; without this
        // check a second entry would silently write over the first one's values.
        if (profile.has(*t)) fail(where, "appears twice");
        VolumeComponent& c = profile.add(*t);
        if (auto active = j.find("active"); active != j.end()) {
            if (!active->is_boolean()) fail(where, "\"active\" must be true or false");
            c.active = active->get<bool>();
        }
        auto parameters = j.find("parameters");
        if (parameters == j.end()) return;
        if (!parameters->is_object()) fail(where, "\"parameters\" must be an object");
        for (const auto& [key, v] : parameters->items()) {
            std::string at = where + "." + key;
            VolumeParameter* p = c.parameter(key);
            if (!p) fail(where, "no parameter \"" + key + "\"");
            // No parameter kind takes a JSON object as its value, so an object here can only be
            // the value and override form. Colour arrays take this bare branch.
            if (!v.is_object()) {
                value(*p, v, at);
                p->overrideState = true;
                continue;
            }
            onlyKeys(v, {"value", "override"}, at);
            auto given = v.find("value");
            // "value" may be left out: { "override": false } changes the flag and keeps the
            // default value.
            if (given != v.end()) value(*p, *given, at);
            auto flag = v.find("override");
            if (flag != v.end() && !flag->is_boolean()) fail(at, "\"override\" must be true or false");
            // The flag is set even when "override" is absent, so an empty object {} marks the
            // parameter as overridden with its default value.
            p->overrideState = flag == v.end() ? true : flag->get<bool>();
        }
    }
};

}  // namespace

std::shared_ptr<VolumeProfile> parseVolumeProfile(std::string_view text, const std::string& name) {
    Reader reader(name);
    json j;
    try {
        j = ObjectTemplate::parseJson(text, name);
    } catch (const TemplateError& e) {
        std::string what = e.what();
        // The JSON parser is shared with object templates and may start its message with a
        // template prefix. It is cut off because the reader already names the volume profile.
        if (std::string prefix = "template '" + name + "': "; what.starts_with(prefix)) what.erase(0, prefix.size());
        reader.fail("", what);
    }
    if (!j.is_object()) reader.fail("", "expected an object");
    reader.onlyKeys(j, {"components"}, "");
    auto profile = std::make_shared<VolumeProfile>();
    profile->setName(name);
    auto components = j.find("components");
    // A profile without "components" is valid and simply empty.
    if (components == j.end()) return profile;
    if (!components->is_array()) reader.fail("", "\"components\" must be a list");
    for (size_t i = 0; i < components->size(); ++i) reader.component(*profile, (*components)[i], i);
    return profile;
}

std::shared_ptr<VolumeProfile> loadVolumeProfile(AssetPackage& package, const std::string& name) {
    std::optional<std::string> text = package.loadText(name);
    if (!text) return nullptr;
    return parseVolumeProfile(*text, name);
}

}  // namespace engine
