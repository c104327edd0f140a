/*
 * Turns a script or module name into the path of an existing file and reads that file as Lua text.
 * A module name first goes through moduleFileName, then find walks paths_ and hands back a path
 * for readText. Nothing is cached, so a search path added later counts from the next find.
 */
#include "engine/script/FileLoader.h"

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/script/ScriptError.h"

namespace engine::script {

// Ends the path with a separator so that find can join by plain concatenation. An empty path stays
// empty and so means the working directory.
void FileLoader::addSearchPath(std::string path) {
    if (!path.empty() && path.back() != '/' && path.back() != '\\') path.push_back('/');
    paths_.push_back(std::move(path));
}

std::optional<std::string> FileLoader::find(std::string_view fileName) const {
    if (fileName.empty()) return std::nullopt;
    std::string name(fileName);
    // More than four characters are needed, so the bare name ".lua" counts as having no extension.
    bool hasExtension = name.size() > 4 && name.compare(name.size() - 4, 4, ".lua") == 0;
    std::error_code ec;
    for (const std::string& path : paths_) {
        std::string candidate = path + name;
        // With ec given, a file system error counts as no match instead of throwing.
        if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        if (!hasExtension) {
            candidate += ".lua";
            if (std::filesystem::is_regular_file(candidate, ec)) return candidate;
        }
    }
    return std::nullopt;
}

std::string FileLoader::moduleFileName(std::string_view moduleName) {
    std::string name(moduleName);
    for (char& c : name) {
        if (c == '.') c = '/';
    }
    return name + ".lua";
}

std::string FileLoader::readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw ScriptError("cannot open script file '" + path + "'");
    std::ostringstream text;
    text << in.rdbuf();
    if (in.bad()) throw ScriptError("cannot read script file '" + path + "'");
    std::string s = std::move(text).str();
    if (!s.empty() && s[0] == '\x1b')
        throw ScriptError("'" + path + "' is a precompiled chunk; only text scripts load");
    // The byte order mark goes before the '#' test below, which looks at the first byte.
    if (s.compare(0, 3, "\xEF\xBB\xBF") == 0) s.erase(0, 3);
    // A first line starting with '#' is skipped as the standalone interpreter does;
    // the newline stays so line numbers hold.
    if (!s.empty() && s[0] == '#') s.erase(0, s.find('\n') == std::string::npos ? s.size() : s.find('\n'));
    return s;
}

}  // namespace engine::script
