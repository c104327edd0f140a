// Mesh entries from bytes: a consistent mesh or a PackageError naming it, nothing else.
#include <cstdint>
#include <vector>

#include "engine/assets/MeshFormat.h"
#include "engine/assets/PackageFormat.h"
#include "engine/gfx/Mesh.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    try {
        auto mesh = engine::decodeMesh(bytes, "fuzz");
        // A decoded mesh is drawable as it is, and what it encodes to reads back the same.
        if (!mesh->problem().empty()) __builtin_trap();
        std::vector<uint8_t> again = engine::encodeMesh(*mesh);
        if (engine::encodeMesh(*engine::decodeMesh(again, "again")) != again) __builtin_trap();
    } catch (const engine::PackageError&) {
    }
    return 0;
}
