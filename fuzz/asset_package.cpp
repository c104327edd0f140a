// Asset packages from memory: the header and table of contents, then every entry read as its
// kind (textures decoded, templates parsed). The checksums are rewritten first so that
// mutations reach the parsers behind them; the checksum checks themselves are simple.
#include <cstdint>
#include <vector>

#include "engine/assets/AssetPackage.h"
#include "fuzz/PackageCrc.h"
#include "fuzz/PackageEntries.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fuzz::fixPackageCrcs(bytes);
    engine::PackageLoad load = engine::AssetPackage::loadFromMemory(std::move(bytes), "fuzz");
    if (!load) {
        if (load.error.empty()) __builtin_trap();
        return 0;
    }
    fuzz::readEveryEntry(*load.package);
    load->unload();
    return 0;
}
