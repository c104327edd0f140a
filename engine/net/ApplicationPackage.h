#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace engine {

class ApplicationPackageError : public std::runtime_error {
public:
    enum class Kind {
        NotFound,  // no such package file, or no such entry in it
        Damaged,   // not a zip archive, truncated, entry data that fails its check, or an entry
                   // larger than the read allows
        Io,        // the file cannot be opened or read
        Stopped,   // the caller's keepGoing answered false
    };
    ApplicationPackageError(Kind kind, const std::string& message)
        : std::runtime_error(message), kind_(kind) {}
    Kind kind() const { return kind_; }

private:
    Kind kind_;
};

// The application package file of the Android platform kind: a zip archive whose entries are
// read by name ("assets/gamelua/Game.lua"). Stored and deflated entries; no passwords.
// Every failure throws ApplicationPackageError; malformed URLs throw UrlError.
//
// A small archive can hold a huge entry (deflate shrinks a GiB of zeros to a MiB), so reads are
// bounded: an entry whose declared or actual size passes the read's limit is refused as soon as
// that is known, and a streamed read holds one chunk at a time.
class ApplicationPackage {
public:
    // Limit of whole-entry reads unless the caller gives one.
    static constexpr uint64_t defaultReadLimit = uint64_t{512} << 20;
    // Bytes handed to a sink at a time, at most.
    static constexpr size_t chunkSize = 64 * 1024;
    // Receives the entry's bytes in order; answering false ends the read early, without an error.
    using ChunkSink = std::function<bool(std::span<const uint8_t>)>;

    // Opens the archive and reads its directory.
    explicit ApplicationPackage(std::string path);
    ~ApplicationPackage();
    ApplicationPackage(const ApplicationPackage&) = delete;
    ApplicationPackage& operator=(const ApplicationPackage&) = delete;

    const std::string& path() const { return path_; }
    bool contains(const std::string& entry) const;

    // The uncompressed bytes of `entry`, checked against its CRC. `keepGoing`, when given, is
    // asked between chunks; once it answers false the read throws with Kind::Stopped. More than
    // `maxBytes` throws Kind::Damaged, before anything is read when the directory says so.
    // Safe from several threads: reads of one package take turns.
    std::vector<uint8_t> read(const std::string& entry, const std::function<bool()>& keepGoing = {},
                              uint64_t maxBytes = defaultReadLimit) const;
    // The same bytes chunk by chunk. The CRC is checked when the end is reached, so a read that
    // throws may already have handed damaged bytes to the sink: discard them then. The sink must
    // not use this package (its reads take turns).
    void stream(const std::string& entry, const ChunkSink& sink, const std::function<bool()>& keepGoing = {},
                uint64_t maxBytes = defaultReadLimit) const;

    // One-off reads that open the package for this read alone, so concurrent calls do not wait
    // for each other.
    static std::vector<uint8_t> readEntry(const std::string& packagePath, const std::string& entry,
                                          const std::function<bool()>& keepGoing = {},
                                          uint64_t maxBytes = defaultReadLimit);
    // `url` is "jar:file://<package>!/<entry>".
    static std::vector<uint8_t> readUrl(std::string_view url, const std::function<bool()>& keepGoing = {},
                                        uint64_t maxBytes = defaultReadLimit);
    static void streamUrl(std::string_view url, const ChunkSink& sink,
                          const std::function<bool()>& keepGoing = {}, uint64_t maxBytes = defaultReadLimit);

private:
    std::string path_;
    zip* archive_ = nullptr;
    mutable std::mutex mutex_;
};

}  // namespace engine
