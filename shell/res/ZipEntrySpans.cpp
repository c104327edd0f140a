#include "shell/res/ZipEntrySpans.h"

#include <algorithm>
#include <numeric>
#include <stdexcept>
#include <string>

namespace {

constexpr uint32_t endSignature = 0x06054b50;
constexpr uint32_t end64Signature = 0x06064b50;
constexpr uint32_t end64LocatorSignature = 0x07064b50;
constexpr uint32_t centralSignature = 0x02014b50;
constexpr uint32_t localSignature = 0x04034b50;
constexpr size_t endSize = 22;
constexpr size_t end64Size = 56;
constexpr size_t end64LocatorSize = 20;
constexpr size_t centralSize = 46;
constexpr size_t localSize = 30;
constexpr uint16_t zip64ExtraId = 0x0001;
constexpr size_t longestComment = 0xffff;

[[noreturn]] void fail(const std::string& why) {
    throw std::runtime_error("cannot read the archive's directory: " + why);
}

// Little-endian fields at checked offsets of the archive.
class Reader {
public:
    explicit Reader(std::span<const uint8_t> bytes) : bytes_(bytes) {}

    bool fits(uint64_t at, uint64_t size) const { return at <= bytes_.size() && size <= bytes_.size() - at; }
    uint64_t field(uint64_t at, int width) const {
        if (!fits(at, static_cast<uint64_t>(width))) fail("a record runs past the end of the archive");
        uint64_t value = 0;
        for (int i = width - 1; i >= 0; --i) value = value << 8 | bytes_[at + static_cast<uint64_t>(i)];
        return value;
    }
    uint16_t u16(uint64_t at) const { return static_cast<uint16_t>(field(at, 2)); }
    uint32_t u32(uint64_t at) const { return static_cast<uint32_t>(field(at, 4)); }
    uint64_t u64(uint64_t at) const { return field(at, 8); }
    size_t size() const { return bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
};

struct Directory {
    uint64_t entries = 0;
    uint64_t offset = 0;
};

// The end record nearest the archive's end, and the zip64 record it points to when its fields
// overflowed.
Directory findDirectory(const Reader& in) {
    if (in.size() < endSize) fail("no end record");
    uint64_t lowest = in.size() - endSize > longestComment ? in.size() - endSize - longestComment : 0;
    for (uint64_t at = in.size() - endSize + 1; at-- > lowest;) {
        if (in.u32(at) != endSignature) continue;
        Directory directory{in.u16(at + 10), in.u32(at + 16)};
        bool overflowed = directory.entries == 0xffff || directory.offset == 0xffffffff;
        if (overflowed && at >= end64LocatorSize && in.u32(at - end64LocatorSize) == end64LocatorSignature) {
            uint64_t record = in.u64(at - end64LocatorSize + 8);
            if (!in.fits(record, end64Size) || in.u32(record) != end64Signature)
                fail("damaged zip64 end record");
            directory = {in.u64(record + 32), in.u64(record + 48)};
        }
        return directory;
    }
    fail("no end record");
}

struct CentralEntry {
    uint64_t compressedSize = 0;
    uint64_t localOffset = 0;
    uint64_t recordSize = 0;
};

CentralEntry readCentral(const Reader& in, uint64_t at) {
    if (in.u32(at) != centralSignature) fail("damaged central directory");
    CentralEntry entry{in.u32(at + 20), in.u32(at + 42), 0};
    uint64_t uncompressedSize = in.u32(at + 24);
    uint64_t nameLength = in.u16(at + 28);
    uint64_t extraLength = in.u16(at + 30);
    entry.recordSize = centralSize + nameLength + extraLength + in.u16(at + 32);
    // Sizes and offset that overflowed 32 bits are in the zip64 extra field, in this order, each
    // only when its own field overflowed.
    uint64_t extra = at + centralSize + nameLength;
    for (uint64_t field = extra; field + 4 <= extra + extraLength;) {
        uint64_t dataSize = in.u16(field + 2);
        if (in.u16(field) == zip64ExtraId) {
            uint64_t value = field + 4;
            auto next = [&](uint64_t& target) {
                if (target != 0xffffffff) return;
                if (value + 8 > field + 4 + dataSize) fail("damaged zip64 extra field");
                target = in.u64(value);
                value += 8;
            };
            next(uncompressedSize);
            next(entry.compressedSize);
            next(entry.localOffset);
            break;
        }
        field += 4 + dataSize;
    }
    return entry;
}

}  // namespace

std::vector<ZipEntrySpan> readEntrySpans(std::span<const uint8_t> archive) {
    Reader in(archive);
    Directory directory = findDirectory(in);
    // Every central record takes at least its fixed part, which bounds a lying entry count.
    if (directory.entries > in.size() / centralSize) fail("more entries than the archive can hold");
    std::vector<ZipEntrySpan> spans;
    spans.reserve(directory.entries);
    uint64_t at = directory.offset;
    for (uint64_t i = 0; i < directory.entries; ++i) {
        CentralEntry entry = readCentral(in, at);
        at += entry.recordSize;
        uint64_t local = entry.localOffset;
        if (!in.fits(local, localSize) || in.u32(local) != localSignature) fail("damaged local header");
        uint64_t data = local + localSize + in.u16(local + 26) + in.u16(local + 28);
        if (!in.fits(data, entry.compressedSize)) fail("entry data runs past the end of the archive");
        spans.push_back({local, data + entry.compressedSize});
    }
    return spans;
}

std::optional<std::pair<size_t, size_t>> firstOverlap(const std::vector<ZipEntrySpan>& spans) {
    std::vector<size_t> order(spans.size());
    std::iota(order.begin(), order.end(), size_t{0});
    std::sort(order.begin(), order.end(),
              [&](size_t a, size_t b) { return spans[a].begin < spans[b].begin; });
    // The entry reaching furthest so far: any later-starting entry that begins before its end
    // shares bytes with it.
    size_t furthest = 0;
    for (size_t k = 0; k < order.size(); ++k) {
        size_t i = order[k];
        if (k > 0 && spans[i].begin < spans[furthest].end) return std::minmax(i, furthest);
        if (k == 0 || spans[i].end > spans[furthest].end) furthest = i;
    }
    return std::nullopt;
}
