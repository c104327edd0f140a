// URL parsing of local resources: schemes, file URLs and "jar:file://…!/…" package URLs.
// A parsed package URL must read back the same from its own text.
#include <cstdint>
#include <string_view>

#include "engine/net/LocalUrl.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view url(reinterpret_cast<const char*>(data), size);
    (void)engine::urlScheme(url);
    try {
        std::string path = engine::filePathOfUrl(url);
        if (path.empty() || path.front() != '/') __builtin_trap();
    } catch (const engine::UrlError&) {
    }
    try {
        engine::PackageUrl parsed = engine::PackageUrl::parse(url);
        engine::PackageUrl again = engine::PackageUrl::parse(parsed.toString());
        if (again.packagePath != parsed.packagePath || again.entry != parsed.entry) __builtin_trap();
    } catch (const engine::UrlError&) {
    }
    return 0;
}
