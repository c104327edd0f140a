#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace engine {

class Mesh;

// The binary layout of a mesh entry. All numbers little-endian.
//
//   0   6 bytes  magic "SHMESH"
//   6   u16      layout version (1)
//   8   u32      vertex count
//   12  u8       streams: 1 normals, 2 uvs, 4 colours
//   13  u8       index format: 0 16-bit, 1 32-bit (how the GPU copy holds them)
//   14  u16      0
//   16  u32      submesh count (at least 1)
//   then the positions (3 floats each), the normals (3), the uvs (2) and the colours (4) present,
//   then per submesh: u32 index count (a multiple of 3), that many u32 indices.
std::vector<uint8_t> encodeMesh(const Mesh& mesh);
// Throws PackageError (naming `name`) for bytes that are not a whole, consistent mesh.
std::shared_ptr<Mesh> decodeMesh(const std::vector<uint8_t>& bytes, const std::string& name);

}  // namespace engine
