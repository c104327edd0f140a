#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// The asset-package file format. All numbers are little-endian.
//
//   header (24 bytes)
//     0   8 bytes  magic: the 5 signature bytes "SHPAK", then 0x0D 0x0A 0x1A
//     8   u16      format version (1)
//     10  u16      flags, 0
//     12  u32      entry count
//     16  u32      size of the table of contents in bytes
//     20  u32      CRC-32 of header bytes 8..19 followed by the table of contents
//   table of contents, one record per entry:
//         u16      name length, then the UTF-8 name
//         u8       kind (EntryKind)
//         u64      offset of the data from the start of the file
//         u64      size of the data
//         u32      CRC-32 of the data
//   entry data, behind the table of contents
//
// The signature is what an encrypted package replaces by its marker, so it must never look like
// one: a letter followed by four digits.
namespace engine {

inline constexpr std::array<uint8_t, 5> packageSignature = {'S', 'H', 'P', 'A', 'K'};
inline constexpr std::array<uint8_t, 8> packageMagic = {'S', 'H', 'P', 'A', 'K', 0x0D, 0x0A, 0x1A};
inline constexpr uint16_t packageVersion = 1;
inline constexpr size_t packageHeaderSize = 24;
// name length + kind + offset + size + checksum, without the name bytes
inline constexpr size_t packageTocRecordFixedSize = 2 + 1 + 8 + 8 + 4;

enum class EntryKind : uint8_t {
    Template = 1,  // object template, JSON text
    Texture = 2,   // encoded PNG or JPEG bytes
    Text = 3,      // UTF-8 text
    Bytes = 4,     // anything else
    Shader = 5,    // a shader file, UTF-8 text, named by the shader's own name
    Mesh = 6,      // a mesh in the engine's binary mesh layout (MeshFormat.h)
    Font = 7,      // a TrueType or OpenType font file, as it is
};

const char* entryKindName(EntryKind kind);
std::optional<EntryKind> entryKindFromByte(uint8_t value);

struct PackageEntry {
    std::string name;
    EntryKind kind = EntryKind::Bytes;
    uint64_t offset = 0;
    uint64_t size = 0;
    uint32_t crc = 0;
};

// A package that cannot be read as it is: truncated, damaged or not a package at all.
class PackageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace engine
