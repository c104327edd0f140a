/*
 * Builds the zip archives that the package tests read, and measures the memory spent on reading
 * them. TestApk generates its contents in memory, writes them through writeZip in its constructor
 * and keeps the originals, so a test can compare what it reads with what went in. writeZerosZip
 * works differently: a callback hands libzip the data piece by piece, for an entry too large to
 * hold.
 */
#pragma once

#include <zip.h>

#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/engine/assets/TempDir.h"

namespace engine::test {

// One file for writeZip to add; `deflate` chooses between compressing the bytes and storing them
// as they are.
struct ZipEntry {
    std::string name;
    std::vector<uint8_t> bytes;
    bool deflate = false;
};

inline std::vector<uint8_t> bytesOf(const std::string& text) {
    return {text.begin(), text.end()};
}

// Writes a real zip archive with libzip; `folders` become directory entries.
inline void writeZip(const std::string& path, const std::vector<ZipEntry>& entries,
                     const std::vector<std::string>& folders = {}) {
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("cannot create zip " + path);
    for (const auto& folder : folders) zip_dir_add(archive, folder.c_str(), ZIP_FL_ENC_UTF_8);
    for (const auto& entry : entries) {
        // The buffers stay alive until zip_close, which is when libzip reads them.
        zip_source_t* source = zip_source_buffer(archive, entry.bytes.data(), entry.bytes.size(), 0);
        // A null source skips the add and yields -1, so both failures take the same path below.
        zip_int64_t index = source ? zip_file_add(archive, entry.name.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            // libzip owns a source only once zip_file_add has succeeded, so after a failed add it
            // is freed here.
            if (source) zip_source_free(source);
            zip_discard(archive);
            throw std::runtime_error("cannot add " + entry.name);
        }
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index),
                                 entry.deflate ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
    }
    // The compressing and writing happen in zip_close. When it fails the archive stays open, so
    // the message is copied before zip_discard frees the archive it belongs to.
    if (zip_close(archive) != 0) {
        std::string what = zip_strerror(archive);
        zip_discard(archive);
        throw std::runtime_error("cannot write zip " + path + ": " + what);
    }
}

// A zip whose one entry is `size` zero bytes, deflated fast (a GiB takes under 5 MiB), written from a
// generating source so that the test never holds the entry in memory either.
inline void writeZerosZip(const std::string& path, const std::string& entry, uint64_t size) {
    // State of the generating source: the total to deliver, how far the current pass has come, and
    // the error that libzip fetches after a failure. The callback deletes it on ZIP_SOURCE_FREE.
    struct Zeros {
        uint64_t size, offset = 0;
        zip_error_t error{};
    };
    auto callback = [](void* state, void* data, zip_uint64_t length,
                       zip_source_cmd_t command) -> zip_int64_t {
        auto* zeros = static_cast<Zeros*>(state);
        switch (command) {
            case ZIP_SOURCE_OPEN:
                zeros->offset = 0;
                return 0;
            case ZIP_SOURCE_READ: {
                // The count shrinks near the end and then reaches 0, which tells libzip that the
                // data is finished. With a size of 10 and reads of 8, the calls return 8, 2 and 0.
                uint64_t n = std::min<uint64_t>(length, zeros->size - zeros->offset);
                std::memset(data, 0, n);
                zeros->offset += n;
                return static_cast<zip_int64_t>(n);
            }
            case ZIP_SOURCE_CLOSE:
                return 0;
            case ZIP_SOURCE_STAT: {
                auto* info = static_cast<zip_stat_t*>(data);
                zip_stat_init(info);
                info->size = zeros->size;
                info->valid |= ZIP_STAT_SIZE;
                return sizeof *info;
            }
            case ZIP_SOURCE_ERROR:
                return zip_error_to_data(&zeros->error, data, length);
            case ZIP_SOURCE_FREE:
                delete zeros;
                return 0;
            case ZIP_SOURCE_SUPPORTS:
                return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE,
                                                      ZIP_SOURCE_STAT, ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, -1);
            default:
                zip_error_set(&zeros->error, ZIP_ER_OPNOTSUPP, 0);
                return -1;
        }
    };
    int code = 0;
    zip_t* archive = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &code);
    if (!archive) throw std::runtime_error("cannot create zip " + path);
    zip_source_t* source = zip_source_function(archive, callback, new Zeros{size});
    zip_int64_t index = source ? zip_file_add(archive, entry.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
    // The conditions stop at the first failure, so a negative index never reaches the cast. Level
    // 1 is deflate's fastest. The zeros are generated during zip_close.
    if (index < 0 ||
        zip_set_file_compression(archive, static_cast<zip_uint64_t>(index), ZIP_CM_DEFLATE, 1) != 0 ||
        zip_close(archive) != 0) {
        zip_discard(archive);
        throw std::runtime_error("cannot write zip " + path);
    }
}

// The process's peak resident memory so far, in bytes.
inline uint64_t peakResidentBytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    // Linux gives ru_maxrss in KiB, so 2048 becomes 2097152 bytes.
    return static_cast<uint64_t>(usage.ru_maxrss) * 1024;
}

// An application package as the Android platform kind ships it: start-up Lua files under
// assets/gamelua/, one stored and one deflated and long enough to take several reads, plus
// binary data holding every byte value.
struct TestApk {
    std::string path;
    std::string gameLua = "function Start(driver)\n    print('started')\nend\n";
    std::string gameConfig;
    std::vector<uint8_t> blob;

    static constexpr const char* gameLuaEntry = "assets/gamelua/Game.lua";
    static constexpr const char* gameConfigEntry = "assets/gamelua/GameConfig.lua";
    static constexpr const char* blobEntry = "assets/data/blob.bin";

    explicit TestApk(const testutil::TempDir& dir, const std::string& name = "game.apk")
        : path(dir.file(name)) {
        // Lines such as "GameConfig.value3 = 21" differ but repeat most of their text, so the file
        // deflates well.
        for (int i = 0; i < 12000; ++i)
            gameConfig += "GameConfig.value" + std::to_string(i) + " = " + std::to_string(i * 7) + "\n";
        uint32_t seed = 12345;
        blob.resize(150000);
        // The first 256 bytes count from 0 to 255, so each byte value occurs. The rest come from a
        // generator with a fixed seed, the same in each run; its unsigned arithmetic wraps, and
        // the top byte varies better than the low bits.
        for (size_t i = 0; i < blob.size(); ++i) {
            seed = seed * 1103515245u + 12345u;
            blob[i] = i < 256 ? static_cast<uint8_t>(i) : static_cast<uint8_t>(seed >> 24);
        }
        writeZip(path,
                 {{gameLuaEntry, bytesOf(gameLua), false},
                  {gameConfigEntry, bytesOf(gameConfig), true},
                  {blobEntry, blob, true}},
                 {"assets/", "assets/gamelua/"});
    }

    std::string url(const std::string& entry) const { return "jar:file://" + path + "!/" + entry; }
};

}  // namespace engine::test
