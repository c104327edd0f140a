/*
 * Splits archive entry names and checks them by text alone, without touching the file system.
 */
#include "shell/res/ZipEntryName.h"

ZipEntryName ZipEntryName::split(std::string_view name) {
    size_t slash = name.rfind('/');
    if (slash == std::string_view::npos) return {{}, name};
    return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

std::string unsafeEntryName(std::string_view name) {
    auto isSeparator = [](char c) { return c == '/' || c == '\\'; };
    if (!name.empty() && isSeparator(name.front())) return "absolute entry name";
    if (name.size() >= 2 && name[1] == ':') return "absolute entry name";
    size_t start = 0;
    // The bound includes name.size() so that an empty last segment ends the loop normally: "a/"
    // checks "a", then "" at 2, and stops at 3.
    while (start <= name.size()) {
        size_t end = start;
        while (end < name.size() && !isSeparator(name[end])) ++end;
        if (name.substr(start, end - start) == "..") return "entry name with a \"..\" segment";
        start = end + 1;
    }
    return {};
}
