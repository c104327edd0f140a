/*
 * Turns a package file into printable lines, with each entry's bytes read before its line is
 * built.
 */
#include "tools/shellpack/Lister.h"

#include <memory>

#include "engine/assets/PackageReader.h"
#include "engine/core/FileStream.h"

namespace shellpack {

std::vector<std::string> listPackage(const std::string& path) {
    engine::PackageReader reader(std::make_unique<engine::FileStream>(path), path);
    std::vector<std::string> lines;
    for (const auto& entry : reader.entries()) {
        // The returned bytes are not kept: the call is here to throw on damage.
        reader.read(entry);
        lines.push_back(std::string(engine::entryKindName(entry.kind)) + "\t" + entry.name + "\t" +
                        std::to_string(entry.size));
    }
    return lines;
}

}  // namespace shellpack
