// Volume profiles from JSON text, against the shell's component types: a profile or a
// VolumeProfileError, nothing else; a read profile holds each type once and every float
// parameter within its range.
#include <cmath>
#include <cstdint>
#include <set>
#include <string_view>

#include "engine/pipeline/VolumeParameter.h"
#include "engine/pipeline/VolumeProfileFormat.h"
#include "shell/render/pipeline/VolumeComponents.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool registered = (registerShellVolumeComponents(), true);
    (void)registered;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::shared_ptr<engine::VolumeProfile> profile;
    try {
        profile = engine::parseVolumeProfile(text, "fuzz");
    } catch (const engine::VolumeProfileError&) {
        return 0;
    }
    std::set<const engine::VolumeComponentType*> types;
    for (const auto& component : profile->components()) {
        if (!types.insert(&component->type()).second) __builtin_trap();
        for (const engine::VolumeParameter* p : component->parameters()) {
            if (p->kind() != engine::VolumeParameterKind::MinFloat &&
                p->kind() != engine::VolumeParameterKind::ClampedFloat)
                continue;
            const auto& f = static_cast<const engine::FloatParameter&>(*p);
            if (!(f.value() >= f.min() && f.value() <= f.max())) __builtin_trap();
        }
    }
    return 0;
}
