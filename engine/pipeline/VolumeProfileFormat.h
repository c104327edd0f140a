#pragma once

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

#include "engine/pipeline/VolumeProfile.h"

namespace engine {

class AssetPackage;

// A volume profile that cannot be read; the message names the profile, the component and the
// parameter at fault.
class VolumeProfileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A volume profile as JSON text (the packing tool packs ".volume" files as text entries):
//
//   { "components": [
//       { "type": "RadiaBlurGlobal", "active": true,
//         "parameters": { "RadiaBlurInstensity": 0.8,
//                         "RadiaBlurX": { "value": 0.3, "override": false } } } ] }
//
// A parameter given as a bare value is overridden with it; the object form sets value and flag
// ("override" defaults to true). Parameters not named keep their defaults and default flags.
// Values follow the parameter's kind: a number for floats (held to the parameter's range), a
// whole number for ints, true or false for bools, [r, g, b] or [r, g, b, a] for colours.
// "active" defaults to true. Component types must be registered (VolumeComponentRegistry); a
// type may appear once. Unknown keys are refused.
std::shared_ptr<VolumeProfile> parseVolumeProfile(std::string_view json, const std::string& name);

// The profile in the text entry `name` of a package, named after it; nullptr when the package
// has no such entry. Throws VolumeProfileError when the entry is not a profile.
std::shared_ptr<VolumeProfile> loadVolumeProfile(AssetPackage& package, const std::string& name);

}  // namespace engine
