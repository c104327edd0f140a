/*
 * Takes local URLs apart into a scheme, a file path, or a package path and entry. Prefixes match
 * in any letter case, while paths are kept as written apart from surplus leading slashes. A jar
 * URL wraps a file URL, so PackageUrl::parse() leaves its inner part to filePathOfUrl() and
 * rewords the error.
 */
#include "engine/net/LocalUrl.h"

#include <algorithm>
#include <cctype>

namespace engine {

namespace {
bool startsWithNoCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
               return std::tolower(static_cast<unsigned char>(a)) ==
                      std::tolower(static_cast<unsigned char>(b));
           });
}

std::string quoted(std::string_view url) {
    return "\"" + std::string(url) + "\"";
}
}  // namespace

std::string urlScheme(std::string_view url) {
    size_t colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return {};
    std::string scheme(url.substr(0, colon));
    for (char& c : scheme) {
        auto u = static_cast<unsigned char>(c);
        if (!std::isalnum(u) && c != '+' && c != '-' && c != '.') return {};
        c = static_cast<char>(std::tolower(u));
    }
    // A scheme must start with a letter, so "1a:" has none. The index is valid because a colon at
    // position 0 was turned away above.
    return std::isalpha(static_cast<unsigned char>(scheme[0])) ? scheme : std::string();
}

std::string filePathOfUrl(std::string_view url) {
    constexpr std::string_view prefix = "file://";
    if (!startsWithNoCase(url, prefix)) throw UrlError("not a file URL: " + quoted(url));
    std::string_view rest = url.substr(prefix.size());
    // Matched with its slash, so "localhostile/" does not pass, but removed without it, because
    // that slash starts the path.
    if (startsWithNoCase(rest, "localhost/")) rest.remove_prefix(std::string_view("localhost").size());
    if (rest.empty() || rest.front() != '/') {
        throw UrlError("file URL names a host or a relative path, not an absolute path: " + quoted(url));
    }
    if (rest.find('\0') != std::string_view::npos) throw UrlError("file URL holds a NUL character");
    // "file:////abs" is what joining "file:///" and "/abs" gives; it means "/abs".
    rest.remove_prefix(std::min(rest.find_first_not_of('/'), rest.size()) - 1);
    return std::string(rest);
}

PackageUrl PackageUrl::parse(std::string_view url) {
    constexpr std::string_view prefix = "jar:";
    if (!startsWithNoCase(url, prefix)) throw UrlError("not a jar URL: " + quoted(url));
    size_t bang = url.find("!/");
    if (bang == std::string_view::npos) {
        throw UrlError("jar URL has no \"!/\" before the entry path: " + quoted(url));
    }
    std::string_view inner = url.substr(prefix.size(), bang - prefix.size());
    PackageUrl parsed;
    try {
        parsed.packagePath = filePathOfUrl(inner);
    } catch (const UrlError& e) {
        throw UrlError("jar URL must hold a local file URL (" + std::string(e.what()) + ")");
    }
    std::string_view entry = url.substr(bang + 2);
    entry.remove_prefix(std::min(entry.find_first_not_of('/'), entry.size()));
    if (entry.empty()) throw UrlError("jar URL names no entry: " + quoted(url));
    if (entry.find('\0') != std::string_view::npos) throw UrlError("jar URL holds a NUL character");
    parsed.entry = std::string(entry);
    return parsed;
}

}  // namespace engine
