/*
 * Reads three path settings from an XML file. readFile() checks the file and loads it into memory,
 * and parse() extracts the values. Problems do not throw: the result then has empty values and a
 * warning saying that defaults apply.
 */
#include "shell/boot/ConfigXml.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include <pugixml.hpp>

namespace LuaFramework {

namespace {

// Text is added as its decoded value, while a nested element is printed as markup without added
// indentation, so mixed content keeps its order.
std::string innerMarkup(const pugi::xml_node& element) {
    std::ostringstream out;
    for (const pugi::xml_node& child : element.children()) {
        switch (child.type()) {
            case pugi::node_pcdata:
            case pugi::node_cdata:
                out << child.value();
                break;
            case pugi::node_element:
                child.print(out, "", pugi::format_raw);
                break;
            default:  // comments, processing instructions
                break;
        }
    }
    return out.str();
}

// The first element of that name in document order; empty when there is none.
std::string valueOf(const pugi::xml_document& doc, const char* name) {
    pugi::xml_node found = doc.find_node([name](const pugi::xml_node& node) {
        return node.type() == pugi::node_element && std::strcmp(node.name(), name) == 0;
    });
    return found ? innerMarkup(found) : std::string();
}

ConfigXml unusable(const std::string& path, const std::string& why) {
    ConfigXml config;
    config.warning = path + " " + why + ", defaults apply";
    return config;
}

}  // namespace

ConfigXml ConfigXml::readFile(const std::string& path) {
    std::error_code error;
    auto status = std::filesystem::status(path, error);
    // Tested before the error code, which may also be set for a missing file. A missing file is a
    // normal case and gives an empty result without a warning.
    if (status.type() == std::filesystem::file_type::not_found) return {};
    if (error) return unusable(path, "is not readable (" + error.message() + ")");
    // A folder or a device has no sensible size; the XML library would ask for any amount.
    if (status.type() != std::filesystem::file_type::regular) return unusable(path, "is not a regular file");
    uintmax_t size = std::filesystem::file_size(path, error);
    if (error) return unusable(path, "is not readable (" + error.message() + ")");
    // Checked before the buffer is allocated, so the limit also bounds the memory used.
    if (size > maxFileSize) {
        return unusable(path, "is larger than " + std::to_string(maxFileSize) + " bytes");
    }
    std::ifstream in(path, std::ios::binary);
    std::string text(static_cast<size_t>(size), '\0');
    in.read(text.data(), static_cast<std::streamsize>(size));
    // Reaching the end early is accepted: the file may have shrunk since its size was taken, and
    // the text is then cut to the bytes really read.
    if (!in && !in.eof()) return unusable(path, "is not readable");
    text.resize(static_cast<size_t>(in.gcount()));
    return parse(text, path);
}

ConfigXml ConfigXml::parse(std::string_view text, const std::string& source) {
    pugi::xml_document doc;
    pugi::xml_parse_result parsed = doc.load_buffer(text.data(), text.size());
    // A malformed file counts as one without values.
    if (!parsed) return unusable(source, std::string("is not readable: ") + parsed.description());
    ConfigXml config;
    // Set once the XML parses, even if none of the three elements exists; a missing one leaves its
    // value empty.
    config.read = true;
    config.luaPath = valueOf(doc, "luaPath");
    config.resPath = valueOf(doc, "resPath");
    config.luaFrameworkPath = valueOf(doc, "luaFrameworkPath");
    return config;
}

}  // namespace LuaFramework
