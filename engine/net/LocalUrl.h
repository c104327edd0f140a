#pragma once

#include <stdexcept>
#include <string>
#include <string_view>

namespace engine {

// A URL that does not name a readable local resource.
class UrlError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The scheme of `url` in lower case ("file", "jar", "http"), or empty when it has none.
std::string urlScheme(std::string_view url);

// The local path of a "file://" URL: "file:///abs/path", "file://localhost/abs/path", and
// "file:////abs/path" as made by joining "file:///" with an absolute path. Paths are taken
// literally, without percent-decoding, because the shell builds its URLs by concatenation.
// Throws UrlError for another scheme, a remote host or a relative path.
std::string filePathOfUrl(std::string_view url);

// A "jar:file://<package>!/<entry>" URL: one entry inside an application package.
struct PackageUrl {
    std::string packagePath;
    std::string entry;

    // Throws UrlError naming what is wrong.
    static PackageUrl parse(std::string_view url);
    std::string toString() const { return "jar:file://" + packagePath + "!/" + entry; }
};

}  // namespace engine
