#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine::script {

// Finds script files through search paths, searched in the order they were added.
// A module name with dots ("ui.panel") names folders ("ui/panel.lua"). Files are text:
// precompiled chunks are refused.
class FileLoader {
public:
    void addSearchPath(std::string path);
    void clearSearchPaths() { paths_.clear(); }
    const std::vector<std::string>& searchPaths() const { return paths_; }

    // The path of the first match, trying "name" and then "name.lua" in every search path.
    std::optional<std::string> find(std::string_view fileName) const;
    // Module name to file name: dots become folders and ".lua" is added.
    static std::string moduleFileName(std::string_view moduleName);

    // Reads a found file. Throws ScriptError when it cannot be read or is not text.
    static std::string readText(const std::string& path);

private:
    std::vector<std::string> paths_;
};

}  // namespace engine::script
