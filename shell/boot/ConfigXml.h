#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace LuaFramework {

// The desktop configuration file "config.xml": the inner markup of the first elements named
// "luaPath", "resPath" and "luaFrameworkPath", wherever they sit. Inner markup here is the
// element's content as the developer wrote it for a path: character data (entities and CDATA
// sections read as their text) and nested elements as markup; comments and processing
// instructions are not part of the value. An absent element gives an empty value.
struct ConfigXml {
    // Larger files are not configuration: refused before reading.
    static constexpr uintmax_t maxFileSize = 1 << 20;

    bool read = false;  // false: no usable file, and the values are empty
    std::string luaPath;
    std::string resPath;
    std::string luaFrameworkPath;
    // One line for the console when a file exists but cannot be used (not a regular file, too
    // large, unreadable, malformed); empty for a missing file, which is normal.
    std::string warning;

    static ConfigXml readFile(const std::string& path);
    // `source` names the file in the warning.
    static ConfigXml parse(std::string_view text, const std::string& source = "config.xml");
};

}  // namespace LuaFramework
