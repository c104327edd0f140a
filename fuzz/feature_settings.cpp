// A renderer feature's settings record, read key by key with one key of every kind the reader
// knows: the record is read or refused with std::invalid_argument, nothing else, and a value
// read is one its kind can hold.
#include <cmath>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "engine/pipeline/FeatureSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const nlohmann::json record = nlohmann::json::parse(data, data + size, nullptr, false);
    if (record.is_discarded()) return 0;
    // Materials are only checked: there is no shader library here, as in the packing tool.
    engine::FeatureSettings::CheckOnly checking;
    int event = 0;
    unsigned count = 0;
    float strength = 0;
    double weight = 0;
    bool soft = false;
    std::string label;
    engine::Vec2 offset;
    engine::Vec3 scale;
    engine::Color tint;
    engine::MaterialPtr material;
    try {
        engine::FeatureSettings in(record);
        in.read("event", event);
        in.read("count", count);
        in.read("strength", strength);
        in.read("weight", weight);
        in.read("soft", soft);
        in.read("label", label);
        in.read("offset", offset);
        in.read("scale", scale);
        in.read("tint", tint);
        in.read("material", material);
        in.done();
    } catch (const std::invalid_argument&) {
        return 0;
    }
    if (!std::isfinite(strength) || !std::isfinite(weight)) __builtin_trap();
    if (!std::isfinite(offset.x) || !std::isfinite(scale.z) || !std::isfinite(tint.a)) __builtin_trap();
    if (material) __builtin_trap();  // checked, never made
    return 0;
}
