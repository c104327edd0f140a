#pragma once

#include <cstdint>
#include <string>

namespace shelldev {

// Writes the port and a newline to `path`: whole into a temporary file, then renamed, so that a
// reader never sees half of it. Throws std::runtime_error when it cannot.
void writePortFile(const std::string& path, uint16_t port);

}  // namespace shelldev
