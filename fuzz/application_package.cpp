// The application package: a zip archive opened from a file (an in-memory file here), every
// entry read with a small limit, whole and streamed. Only ApplicationPackageError may come out.
#include <sys/mman.h>
#include <unistd.h>
#include <zip.h>

#include <cstdint>
#include <string>
#include <vector>

#include "engine/net/ApplicationPackage.h"

namespace {

constexpr uint64_t readLimit = 1 << 20;
constexpr zip_int64_t maxEntries = 64;

// Entry names as libzip lists them; the reader under test then reads them by name.
std::vector<std::string> entryNames(const uint8_t* data, size_t size) {
    std::vector<std::string> names;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* source = zip_source_buffer_create(data, size, 0, &error);
    zip_t* archive = source ? zip_open_from_source(source, ZIP_RDONLY, &error) : nullptr;
    if (!archive) {
        if (source) zip_source_free(source);
    } else {
        zip_int64_t count = zip_get_num_entries(archive, 0);
        for (zip_int64_t i = 0; i < count && i < maxEntries; ++i) {
            if (const char* name = zip_get_name(archive, static_cast<zip_uint64_t>(i), 0))
                names.emplace_back(name);
        }
        zip_discard(archive);
    }
    zip_error_fini(&error);
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static int fd = memfd_create("apk", 0);
    if (fd < 0) __builtin_trap();
    if (ftruncate(fd, 0) != 0 || pwrite(fd, data, size, 0) != static_cast<ssize_t>(size)) __builtin_trap();
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    try {
        engine::ApplicationPackage package(path);
        std::vector<std::string> names = entryNames(data, size);
        names.push_back("assets/gamelua/Game.lua");
        for (const std::string& name : names) {
            try {
                std::vector<uint8_t> whole = package.read(name, {}, readLimit);
                uint64_t streamed = 0;
                package.stream(
                    name,
                    [&](std::span<const uint8_t> chunk) {
                        streamed += chunk.size();
                        return true;
                    },
                    {}, readLimit);
                if (streamed != whole.size()) __builtin_trap();
                (void)package.contains(name);
            } catch (const engine::ApplicationPackageError&) {
            }
        }
    } catch (const engine::ApplicationPackageError&) {
    }
    return 0;
}
