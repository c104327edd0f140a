/*
 * Checks a package's header and table of contents in the constructor and fetches entry data later,
 * on request. The checks run from signature to length, version, table bounds and checksum, then
 * record by record; a failed one throws through damaged(), so no half-read reader comes to exist.
 * entries_ keeps the records in table order and index_ maps kind and name to a position there.
 * Neither changes after construction, so pointers from find() stay valid while the reader lives
 * and can be handed to read().
 */
#include "engine/assets/PackageReader.h"

#include <algorithm>

#include "engine/core/Crc32.h"

namespace engine {

namespace {

// Assembles a little-endian number of up to 8 bytes, whatever the host's byte order: 0x34 0x12
// gives 0x1234. The caller must know that the bytes are there.
uint64_t get(const uint8_t* p, int bytes) {
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i) value |= static_cast<uint64_t>(p[i]) << (8 * i);
    return value;
}

// Tests bytes 1 to 4 for digits, so the caller must have read at least five bytes; byte 0 is not
// examined.
bool looksEncrypted(const uint8_t* head) {
    return std::all_of(head + 1, head + 5, [](uint8_t c) { return c >= '0' && c <= '9'; });
}

}  // namespace

PackageReader::PackageReader(std::shared_ptr<ReadStream> stream, std::string source)
    : stream_(std::move(stream)), source_(std::move(source)) {
    readHeaderAndToc();
}

void PackageReader::damaged(const std::string& what) const {
    throw PackageError("package '" + source_ + "': " + what);
}

void PackageReader::readHeaderAndToc() {
    length_ = stream_->length();
    uint8_t header[packageHeaderSize];
    stream_->seek(0);
    size_t got = stream_->readFully(header, packageHeaderSize);
    // Compares just the bytes that arrived, so a file cut off after "SH" passes here and is
    // reported as truncated below, not as a foreign file.
    size_t compared = std::min(got, packageSignature.size());
    if (!std::equal(packageSignature.begin(), packageSignature.begin() + compared, header)) {
        damaged(got >= 5 && looksEncrypted(header) ? "not a plain package (it carries an encryption marker)"
                                                   : "not a package (bad signature)");
    }
    if (got < packageHeaderSize) {
        damaged("truncated: " + std::to_string(length_) + " bytes, shorter than the " +
                std::to_string(packageHeaderSize) + "-byte header");
    }
    // The signature already matched, so a mismatch now lies in the 0x0D 0x0A 0x1A tail, which a
    // transfer that converts line endings would alter.
    if (!std::equal(packageMagic.begin(), packageMagic.end(), header)) {
        damaged("bad magic after the signature (damaged in transfer?)");
    }
    uint64_t version = get(header + 8, 2);
    if (version != packageVersion) damaged("unsupported format version " + std::to_string(version));
    uint64_t count = get(header + 12, 4);
    uint64_t tocSize = get(header + 16, 4);
    uint32_t storedCrc = static_cast<uint32_t>(get(header + 20, 4));

    // Summed in 64 bits, so even the largest 32-bit table size cannot wrap past the check, and the
    // buffer below is never larger than the file.
    uint64_t dataStart = packageHeaderSize + tocSize;
    if (dataStart > static_cast<uint64_t>(length_)) {
        damaged("truncated: the table of contents ends at byte " + std::to_string(dataStart) +
                " but the file has " + std::to_string(length_) + " bytes");
    }
    std::vector<uint8_t> toc(tocSize);
    if (stream_->readFully(toc.data(), toc.size()) != toc.size()) damaged("truncated table of contents");
    uint32_t crc = crc32(header + 8, 12);
    // Continues the header's checksum over the table. The stored value at bytes 20 to 23 is left
    // out, since it cannot cover itself.
    crc = crc32(toc.data(), toc.size(), crc);
    if (crc != storedCrc) damaged("table of contents checksum mismatch (damaged header or table)");

    // The checksum matched, so from here on a mistake means a faulty writer, not damage in transit;
    // the checks still keep every offset honest.
    if (count > tocSize / packageTocRecordFixedSize) {
        damaged(std::to_string(count) + " entries cannot fit a " + std::to_string(tocSize) + "-byte table");
    }
    // The count has been held against the table size, at least 23 bytes per record, so a wild
    // count cannot cause a huge reservation.
    entries_.reserve(count);
    size_t at = 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (tocSize - at < packageTocRecordFixedSize) {
            damaged("table of contents ends inside entry " + std::to_string(i));
        }
        size_t nameLength = get(&toc[at], 2);
        at += 2;
        // The two length bytes are already consumed, so 21 fixed bytes must follow the name: a
        // 4-byte name needs 25 more bytes here.
        if (tocSize - at < nameLength + packageTocRecordFixedSize - 2) {
            damaged("table of contents ends inside entry " + std::to_string(i));
        }
        PackageEntry entry;
        entry.name.assign(reinterpret_cast<const char*>(&toc[at]), nameLength);
        at += nameLength;
        auto kind = entryKindFromByte(toc[at]);
        if (!kind) damaged("entry '" + entry.name + "' has unknown kind " + std::to_string(toc[at]));
        entry.kind = *kind;
        entry.offset = get(&toc[at + 1], 8);
        entry.size = get(&toc[at + 9], 8);
        entry.crc = static_cast<uint32_t>(get(&toc[at + 17], 4));
        at += packageTocRecordFixedSize - 2;
        std::string label = std::string(entryKindName(entry.kind)) + " '" + entry.name + "'";
        if (entry.name.empty()) damaged("entry " + std::to_string(i) + " has an empty name");
        if (entry.offset < dataStart) {
            damaged(label + " starts at byte " + std::to_string(entry.offset) +
                    ", inside the header or table of contents");
        }
        // The size is compared with what remains after the offset because offset + size could wrap
        // in 64 bits; the first test keeps the subtraction from going below zero.
        if (entry.offset > static_cast<uint64_t>(length_) ||
            entry.size > static_cast<uint64_t>(length_) - entry.offset) {
            damaged("truncated: " + label + " lies outside the file (it ends at byte " +
                    std::to_string(entry.offset + entry.size) + ", the file has " + std::to_string(length_) +
                    " bytes)");
        }
        // Must come before the push_back: entries_.size() is then the position this entry will
        // take, and its name has not been moved away yet.
        if (!index_.emplace(std::make_pair(entry.kind, entry.name), entries_.size()).second) {
            damaged("duplicate " + label);
        }
        entries_.push_back(std::move(entry));
    }
    if (at != tocSize) damaged("table of contents has " + std::to_string(tocSize - at) + " stray bytes");
}

const PackageEntry* PackageReader::find(const std::string& name, EntryKind kind) const {
    auto it = index_.find({kind, name});
    return it == index_.end() ? nullptr : &entries_[it->second];
}

// Scans in table order, so a name stored under several kinds yields the entry listed first.
const PackageEntry* PackageReader::findAnyKind(const std::string& name) const {
    for (const auto& e : entries_) {
        if (e.name == name) return &e;
    }
    return nullptr;
}

std::vector<uint8_t> PackageReader::read(const PackageEntry& entry) {
    std::vector<uint8_t> data(entry.size);
    size_t got;
    {
        // Seek and read must stay together under the lock, or another thread could move the stream
        // position between them. The checksum is computed after the lock is released.
        std::lock_guard lock(streamMutex_);
        stream_->seek(static_cast<int64_t>(entry.offset));
        got = stream_->readFully(data.data(), data.size());
    }
    std::string label = std::string(entryKindName(entry.kind)) + " '" + entry.name + "'";
    if (got != data.size()) {
        damaged(label + " is truncated: " + std::to_string(got) + " of " + std::to_string(entry.size) +
                " bytes");
    }
    if (crc32(data.data(), data.size()) != entry.crc) damaged(label + " checksum mismatch (damaged data)");
    return data;
}

void PackageReader::close() {
    // Waits for a read in progress, so the stream is not closed between its seek and its read.
    std::lock_guard lock(streamMutex_);
    stream_->close();
}

}  // namespace engine
