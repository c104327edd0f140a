/*
 * Publishes a port number through a sibling file ending in ".tmp", which replaces the requested
 * path in one step.
 */
#include "tools/shelldev/PortFile.h"

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace shelldev {

void writePortFile(const std::string& path, uint16_t port) {
    std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::trunc);
        file << port << "\n";
        if (!file) throw std::runtime_error("cannot write " + temporary);
    }
    // The inner scope has closed the stream by now, so its buffered digits are handed over before
    // the name changes.
    std::filesystem::rename(temporary, path);
}

}  // namespace shelldev
