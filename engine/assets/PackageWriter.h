#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/assets/PackageFormat.h"

namespace engine {

// Collects named entries and lays them out as a package. Names are unique per kind.
class PackageWriter {
public:
    // Throws std::invalid_argument for an empty or overlong name or a name already used for `kind`.
    void add(std::string name, EntryKind kind, std::vector<uint8_t> data);
    void add(std::string name, EntryKind kind, std::string_view data);

    size_t entryCount() const { return entries_.size(); }
    std::vector<uint8_t> toBytes() const;
    // Writes beside the target first and renames, so a failed write never leaves half a package.
    void writeFile(const std::string& path) const;

private:
    struct Pending {
        std::string name;
        EntryKind kind;
        std::vector<uint8_t> data;
    };
    std::vector<Pending> entries_;
};

}  // namespace engine
