// Asset packages from memory: the header and table of contents, then every entry read as its
// kind (textures decoded, templates parsed). The checksums are rewritten first so that
// mutations reach the parsers behind them; the checksum checks themselves are simple.
#include <cstdint>
#include <vector>

#include "engine/assets/AssetPackage.h"
#include "engine/core/Crc32.h"
#include "engine/gfx/Font.h"
#include "engine/gfx/ImageCodec.h"
#include "fuzz/Crc.h"

namespace {

// Repairs the checksums of a mutated package, loads it and reads each entry with the loader for
// its kind. fixPackageCrcs edits a private copy of the input through get and put, which handle
// little-endian numbers. It goes from the inside out: PNG chunks, then the entry's checksum, then
// the one over the table of contents that holds the entry checksums. A package that loads has its
// entries read one by one, where only the five caught error types are ordinary outcomes.
uint64_t get(const std::vector<uint8_t>& b, size_t at, int n) {
    uint64_t v = 0;
    for (int i = 0; i < n; ++i) v |= uint64_t{b[at + i]} << (8 * i);
    return v;
}

// Writes the lowest byte first, so 0x01020304 becomes 04 03 02 01. Neither this nor get checks
// bounds; the caller must know that the bytes exist.
void put(std::vector<uint8_t>& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

void fixPackageCrcs(std::vector<uint8_t>& b) {
    constexpr size_t header = engine::packageHeaderSize;
    if (b.size() < header) return;
    uint64_t tocSize = get(b, 16, 4);
    if (tocSize > b.size() - header) return;
    size_t at = header, end = header + tocSize;
    while (end - at >= engine::packageTocRecordFixedSize) {
        size_t name = get(b, at, 2);
        if (end - at < engine::packageTocRecordFixedSize + name) break;
        size_t record = at + 2 + name;  // kind, offset, size, crc
        uint64_t offset = get(b, record + 1, 8), size = get(b, record + 9, 8);
        // Comparing size with what is left after offset avoids the sum offset + size, which could
        // wrap. With 100 bytes and offset 90, a size of 20 fails because only 10 remain.
        if (offset <= b.size() && size <= b.size() - offset) {
            // fixPngCrcs takes a whole vector, so the entry is copied out; its length does not
            // change, so it fits back in place.
            std::vector<uint8_t> entry(b.begin() + offset, b.begin() + offset + size);
            fuzz::fixPngCrcs(entry);
            std::copy(entry.begin(), entry.end(), b.begin() + offset);
            put(b, record + 17, engine::crc32(b.data() + offset, size));
        }
        // The 21 bytes are kind 1, offset 8, size 8 and checksum 4. With a 5-byte name the next
        // record starts 2 + 5 + 21 = 28 bytes on.
        at = record + 21;
    }
    // The checksum of header bytes 8 to 19 seeds the one over the table, so a single value covers
    // both. It is stored at byte 20, outside both ranges.
    uint32_t crc = engine::crc32(b.data() + 8, 12);
    put(b, 20, engine::crc32(b.data() + header, tocSize, crc));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::vector<uint8_t> bytes(data, data + size);
    fixPackageCrcs(bytes);
    engine::PackageLoad load = engine::AssetPackage::loadFromMemory(std::move(bytes), "fuzz");
    if (!load) {
        if (load.error.empty()) __builtin_trap();
        return 0;
    }
    for (const engine::PackageEntry& entry : load->entries()) {
        // The try is inside the loop so that one refused entry does not keep the later ones from
        // being read.
        try {
            switch (entry.kind) {
                case engine::EntryKind::Texture:
                    load->loadTexture(entry.name);
                    break;
                case engine::EntryKind::Template:
                    load->loadTemplate(entry.name);
                    break;
                case engine::EntryKind::Text:
                    load->loadText(entry.name);
                    break;
                case engine::EntryKind::Bytes:
                    load->loadBytes(entry.name);
                    break;
                case engine::EntryKind::Shader:
                    load->loadShader(entry.name);
                    break;
                case engine::EntryKind::Mesh:
                    load->loadMesh(entry.name);
                    break;
                case engine::EntryKind::Font:
                    load->loadFont(entry.name);
                    break;
            }
        } catch (const engine::PackageError&) {
        } catch (const engine::ImageError&) {
        } catch (const engine::TemplateError&) {
        } catch (const engine::ShaderError&) {
        } catch (const engine::FontError&) {
        }
    }
    load->unload();
    return 0;
}
