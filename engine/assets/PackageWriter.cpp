/*
 * Gathers entries in memory, lays them out as one package and writes that to disk. add() refuses
 * what the format cannot hold, toBytes() builds the header, table and data in the order the
 * entries were added, and writeFile() puts the result in place by way of a temporary file. The
 * layout has to agree with what PackageReader checks.
 */
#include "engine/assets/PackageWriter.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "engine/core/Crc32.h"
#include "engine/core/FileStream.h"

namespace engine {

namespace {

// Appends the lowest byte first and drops what lies above the given width, so callers check the
// range beforehand: 0x1234 in 2 bytes becomes 0x34 0x12.
void put(std::vector<uint8_t>& out, uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

void patch32(std::vector<uint8_t>& out, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(value >> (8 * i));
}

}  // namespace

void PackageWriter::add(std::string name, EntryKind kind, std::vector<uint8_t> data) {
    if (name.empty()) throw std::invalid_argument("package entry name is empty");
    if (name.size() > std::numeric_limits<uint16_t>::max()) {
        throw std::invalid_argument("package entry name is longer than 65535 bytes: " + name.substr(0, 40) +
                                    "...");
    }
    // The same name may appear again under another kind; only the pair of kind and name must be
    // unique.
    for (const auto& e : entries_) {
        if (e.kind == kind && e.name == name) {
            throw std::invalid_argument(std::string("duplicate package entry: ") + entryKindName(kind) +
                                        " '" + name + "'");
        }
    }
    entries_.push_back({std::move(name), kind, std::move(data)});
}

void PackageWriter::add(std::string name, EntryKind kind, std::string_view data) {
    add(std::move(name), kind, std::vector<uint8_t>(data.begin(), data.end()));
}

std::vector<uint8_t> PackageWriter::toBytes() const {
    size_t tocSize = 0;
    size_t dataSize = 0;
    for (const auto& e : entries_) {
        tocSize += packageTocRecordFixedSize + e.name.size();
        dataSize += e.data.size();
    }
    // Both values go into 32-bit header fields, where a larger one would be cut off unnoticed.
    if (tocSize > std::numeric_limits<uint32_t>::max() ||
        entries_.size() > std::numeric_limits<uint32_t>::max()) {
        throw std::length_error("package table of contents is too large");
    }

    std::vector<uint8_t> out(packageMagic.begin(), packageMagic.end());
    out.reserve(packageHeaderSize + tocSize + dataSize);
    put(out, packageVersion, 2);
    put(out, 0, 2);
    put(out, entries_.size(), 4);
    put(out, tocSize, 4);
    put(out, 0, 4);  // checksum, patched below

    // Data begins right behind the table. With entries "a" and "bc" the table takes 24 + 25 = 49
    // bytes, so the first data starts at byte 73.
    uint64_t offset = packageHeaderSize + tocSize;
    for (const auto& e : entries_) {
        put(out, e.name.size(), 2);
        out.insert(out.end(), e.name.begin(), e.name.end());
        put(out, static_cast<uint8_t>(e.kind), 1);
        put(out, offset, 8);
        put(out, e.data.size(), 8);
        put(out, crc32(e.data.data(), e.data.size()), 4);
        offset += e.data.size();
    }
    // Covers bytes 8 to 19 and then the table, as the reader does, so it can be computed only once
    // every record is written.
    uint32_t tocCrc = crc32(out.data() + 8, 12);
    tocCrc = crc32(out.data() + packageHeaderSize, tocSize, tocCrc);
    patch32(out, 20, tocCrc);

    // Must follow the same order as the loop above, since the offsets were handed out in that
    // order without gaps.
    for (const auto& e : entries_) out.insert(out.end(), e.data.begin(), e.data.end());
    return out;
}

void PackageWriter::writeFile(const std::string& path) const {
    std::vector<uint8_t> bytes = toBytes();
    std::string temporary = path + ".partial";
    try {
        FileStream out(temporary, FileMode::Create);
        out.write(bytes.data(), 0, bytes.size());
        // Closed inside the try block, so an exception from closing also removes the partial file
        // and the rename is not reached.
        out.close();
    } catch (...) {
        std::remove(temporary.c_str());
        throw;
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        // Saved first, because remove() may overwrite errno before the message is built.
        int error = errno;
        std::remove(temporary.c_str());
        throw IoError("cannot move the written package into place at '" + path +
                      "': " + std::strerror(error));
    }
}

}  // namespace engine
