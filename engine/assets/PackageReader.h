#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "engine/assets/PackageFormat.h"
#include "engine/core/Stream.h"

namespace engine {

// Reads a package through a stream it owns. The header and the table of contents are read and
// checked at once; entry data is read on demand and checked against its checksum.
class PackageReader {
public:
    // `source` names the package in error messages (a path, or a description for memory).
    // Throws PackageError when the package is truncated or damaged, IoError when the stream fails.
    PackageReader(std::shared_ptr<ReadStream> stream, std::string source);

    const std::string& source() const { return source_; }
    const std::vector<PackageEntry>& entries() const { return entries_; }
    const PackageEntry* find(const std::string& name, EntryKind kind) const;
    const PackageEntry* findAnyKind(const std::string& name) const;

    // Throws PackageError when the data does not match its checksum. Safe to call from several threads.
    std::vector<uint8_t> read(const PackageEntry& entry);

    ReadStream& stream() { return *stream_; }
    void close();

private:
    [[noreturn]] void damaged(const std::string& what) const;
    void readHeaderAndToc();

    std::shared_ptr<ReadStream> stream_;
    std::string source_;
    int64_t length_ = 0;
    std::vector<PackageEntry> entries_;
    std::map<std::pair<EntryKind, std::string>, size_t> index_;
    std::mutex streamMutex_;
};

}  // namespace engine
