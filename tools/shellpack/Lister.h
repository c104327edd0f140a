#pragma once

#include <string>
#include <vector>

namespace shellpack {

// One line per entry, "kind<TAB>name<TAB>size", in package order. Every entry is read and checked,
// so a damaged package throws (engine::PackageError) rather than listing.
std::vector<std::string> listPackage(const std::string& path);

}  // namespace shellpack
