// Asset packages read through a stream that hands out a few bytes a read, as sockets and
// decrypting streams do: the same outcome as the same bytes from memory (the same error, or the
// same entries with the same contents), and every entry readable as its kind.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Stream.h"
#include "fuzz/PackageCrc.h"
#include "fuzz/PackageEntries.h"

namespace {

// Short reads whose sizes cycle through `plan` (each 1 to 16 bytes).
class TrickleStream : public engine::ReadStream {
public:
    TrickleStream(std::vector<uint8_t> bytes, std::vector<uint8_t> plan)
        : bytes_(std::move(bytes)), plan_(std::move(plan)) {}

    size_t read(uint8_t* buffer, size_t offset, size_t count) override {
        if (!open_) throw engine::IoError("trickle stream: used after close");
        if (position_ >= bytes_.size()) return 0;
        size_t n = plan_.empty() ? count : 1 + plan_[reads_++ % plan_.size()] % 16;
        n = std::min({n, count, bytes_.size() - position_});
        std::copy_n(bytes_.data() + position_, n, buffer + offset);
        position_ += n;
        return n;
    }
    void seek(int64_t position) override {
        if (!open_) throw engine::IoError("trickle stream: used after close");
        if (position < 0) throw engine::IoError("trickle stream: negative position");
        position_ = static_cast<size_t>(position);
    }
    int64_t position() const override { return static_cast<int64_t>(position_); }
    int64_t length() const override { return static_cast<int64_t>(bytes_.size()); }
    void close() override { open_ = false; }
    bool isOpen() const override { return open_; }

private:
    std::vector<uint8_t> bytes_;
    std::vector<uint8_t> plan_;
    size_t position_ = 0;
    size_t reads_ = 0;
    bool open_ = true;
};

bool sameEntry(const engine::PackageEntry& a, const engine::PackageEntry& b) {
    return a.name == b.name && a.kind == b.kind && a.offset == b.offset && a.size == b.size && a.crc == b.crc;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    // The first byte says how many of the following bytes give read sizes; the rest is the package.
    const size_t planLength = std::min<size_t>(data[0] % 16, size - 1);
    std::vector<uint8_t> plan(data + 1, data + 1 + planLength);
    std::vector<uint8_t> bytes(data + 1 + planLength, data + size);
    fuzz::fixPackageCrcs(bytes);

    engine::PackageLoad memory = engine::AssetPackage::loadFromMemory(bytes, "fuzz");
    engine::PackageLoad streamed =
        engine::AssetPackage::loadFromStream(std::make_shared<TrickleStream>(bytes, std::move(plan)), "fuzz");
    if (!memory != !streamed) __builtin_trap();
    if (!streamed) {
        if (streamed.error.empty() || streamed.error != memory.error) __builtin_trap();
        return 0;
    }
    const std::vector<engine::PackageEntry> entries = streamed->entries();
    const std::vector<engine::PackageEntry> expected = memory->entries();
    if (!std::equal(entries.begin(), entries.end(), expected.begin(), expected.end(), sameEntry))
        __builtin_trap();
    for (const engine::PackageEntry& entry : entries) {
        if (entry.kind != engine::EntryKind::Bytes && entry.kind != engine::EntryKind::Text) continue;
        std::optional<std::vector<uint8_t>> got, want;
        bool gotError = false, wantError = false;
        try {
            got = streamed->loadBytes(entry.name);
        } catch (const engine::PackageError&) {
            gotError = true;
        }
        try {
            want = memory->loadBytes(entry.name);
        } catch (const engine::PackageError&) {
            wantError = true;
        }
        if (gotError != wantError || got != want) __builtin_trap();
    }
    fuzz::readEveryEntry(*streamed.package);
    streamed->unload();
    memory->unload();
    return 0;
}
