#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace shellpack {

// The encrypted form of a plain package, as the game's Encrypt reads it with the same name. The
// four digits behind the marker letter carry the encrypted length, for people reading a dump.
// Throws std::runtime_error (naming `source`) for fewer than 200 bytes, a file that is already
// marked, and anything that is not a whole, undamaged package.
std::vector<std::uint8_t> encryptPackage(const std::vector<std::uint8_t>& plain, std::string_view name,
                                         const std::string& source);

// Reads `in`, writes its encrypted form beside `out` and renames it into place, so a failure
// never leaves half a file (`out` may be `in`).
void encryptFile(const std::string& in, const std::string& out, std::string_view name);

}  // namespace shellpack
