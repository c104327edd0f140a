/*
 * Walks the container structure of PNG and JPEG data from front to back without decoding a pixel.
 * Each walk keeps a position that moves on only after the piece under it is known to lie within
 * the data, so the subtractions from the size cannot wrap. A walk ends at the format's end marker,
 * and whatever follows that is not looked at. Reaching the end of the data first is an error, as
 * is a file without image data.
 */
#include "engine/gfx/ImageStructure.h"

#include <array>

#include "engine/core/Crc32.h"
#include "engine/gfx/ImageCodec.h"

namespace engine {

namespace {

// The caller makes sure that four bytes are there. Each byte is widened before its shift, since a
// promoted int could overflow at 24 bits. The bytes 00 00 00 0D give 13.
uint32_t readBigEndian32(const uint8_t* p) {
    return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | uint32_t{p[3]};
}

// A Huffman table segment: one or more tables, each a class/id byte, 16 code counts and as many
// symbols as the counts add up to. A table holds at most 256 symbols.
void checkHuffmanTables(const uint8_t* p, size_t length, const std::string& name) {
    while (length > 0) {
        if (length < 17) throw ImageError(name, "corrupt JPEG Huffman table (truncated)");
        if ((p[0] >> 4) > 1 || (p[0] & 0x0F) > 3)
            throw ImageError(name, "corrupt JPEG Huffman table (bad class or id)");
        // Sixteen counts adding up to 12 make a table of 17 + 12 = 29 bytes; the next table, if
        // any, starts right after it.
        size_t symbols = 0;
        for (int i = 1; i <= 16; ++i) symbols += p[i];
        if (symbols > 256) throw ImageError(name, "corrupt JPEG Huffman table (more than 256 symbols)");
        if (length - 17 < symbols) throw ImageError(name, "corrupt JPEG Huffman table (truncated)");
        p += 17 + symbols;
        length -= 17 + symbols;
    }
}

}  // namespace

// The data must hold at least the 8 signature bytes, which isPng() has established when decode()
// calls this; with fewer, the first subtraction below would wrap.
void checkPngStructure(std::span<const uint8_t> bytes, const std::string& name) {
    constexpr size_t signatureSize = 8, chunkOverhead = 12;  // length, type, CRC
    size_t pos = signatureSize;
    bool first = true, sawData = false;
    while (true) {
        if (bytes.size() - pos < chunkOverhead) throw ImageError(name, "truncated PNG data (no IEND chunk)");
        uint32_t length = readBigEndian32(bytes.data() + pos);
        if (length > 0x7FFFFFFFu) throw ImageError(name, "corrupt PNG chunk length");
        if (bytes.size() - pos - chunkOverhead < length) throw ImageError(name, "truncated PNG chunk");
        const uint8_t* type = bytes.data() + pos + 4;
        std::string typeName(reinterpret_cast<const char*>(type), 4);
        uint32_t stored = readBigEndian32(type + 4 + length);
        // The CRC covers the type and the data but not the length field, hence 4 + length bytes
        // from the type on.
        if (crc32(type, 4 + length) != stored)
            throw ImageError(name, "corrupt PNG data (CRC mismatch in " + typeName + " chunk)");
        if (first && (typeName != "IHDR" || length != 13))
            throw ImageError(name, "PNG data does not start with an IHDR chunk");
        first = false;
        if (typeName == "IDAT") sawData = true;
        if (typeName == "IEND") break;
        // The 13-byte IHDR at 8 takes 12 + 13 = 25 bytes, so the second chunk starts at 33.
        pos += chunkOverhead + length;
    }
    if (!sawData) throw ImageError(name, "PNG data has no IDAT chunk");
}

void checkJpegStructure(std::span<const uint8_t> bytes, const std::string& name) {
    size_t pos = 2;  // past the start-of-image marker
    const size_t n = bytes.size();
    bool sawScan = false;
    while (true) {
        if (pos >= n || bytes[pos] != 0xFF) {
            if (pos >= n) throw ImageError(name, "truncated JPEG data (no end-of-image marker)");
            throw ImageError(name, "corrupt JPEG data (marker expected at byte " + std::to_string(pos) + ")");
        }
        while (pos < n && bytes[pos] == 0xFF) ++pos;  // fill bytes before a marker
        if (pos >= n) throw ImageError(name, "truncated JPEG data (no end-of-image marker)");
        uint8_t marker = bytes[pos++];
        if (marker == 0xD9) break;
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) continue;  // markers without a segment
        if (marker == 0x00 || marker == 0xD8) throw ImageError(name, "corrupt JPEG data (misplaced marker)");
        if (n - pos < 2) throw ImageError(name, "truncated JPEG segment");
        // The length counts its own two bytes: 00 1F is 31, which leaves 29 bytes of content. That
        // is why values below 2 are refused and the table check gets length - 2.
        size_t length = (size_t{bytes[pos]} << 8) | bytes[pos + 1];
        if (length < 2) throw ImageError(name, "corrupt JPEG segment length");
        if (n - pos < length) throw ImageError(name, "truncated JPEG segment");
        if (marker == 0xC4) checkHuffmanTables(bytes.data() + pos + 2, length - 2, name);
        pos += length;
        if (marker != 0xDA) continue;
        // Entropy-coded scan data: runs until a marker other than a stuffed 0xFF00 or a restart.
        sawScan = true;
        while (true) {
            if (pos + 1 >= n) throw ImageError(name, "truncated JPEG data (scan is cut off)");
            if (bytes[pos] != 0xFF) {
                ++pos;
                continue;
            }
            uint8_t next = bytes[pos + 1];
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7)) {
                pos += 2;
            } else if (next == 0xFF) {
                // Only one byte is skipped, because the second 0xFF may itself begin a marker: in
                // FF FF D9 the next round sees FF D9.
                ++pos;
            } else {
                // The position stays on the marker's 0xFF for the outer loop to read. Further
                // scans, with tables between them, are therefore walked the same way.
                break;
            }
        }
    }
    if (!sawScan) throw ImageError(name, "JPEG data has no image scan");
}

}  // namespace engine
