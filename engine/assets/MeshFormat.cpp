/*
 * Converts a mesh to its byte layout and back. `encodeMesh` appends the header, vertex streams and
 * submeshes through `Writer`, and `decodeMesh` takes them from `Reader` in the same order, so a
 * change to one needs the matching change in the other. `Reader` checks the remaining length
 * before every read, and the header's counts are checked against the data before the vectors are
 * sized from them.
 */
#include "engine/assets/MeshFormat.h"

#include <cstring>
#include <string_view>

#include "engine/assets/PackageFormat.h"
#include "engine/gfx/Mesh.h"

namespace engine {

namespace {

constexpr std::string_view magic = "SHMESH";
// The decoder accepts this version alone, so raising it makes meshes encoded before unreadable.
constexpr uint16_t layoutVersion = 1;
// These bits are stored in the data, so their values must stay. The enum is unscoped so that they
// combine with `|` and `&` as integers.
enum Streams : uint8_t { Normals = 1, Uvs = 2, Colours = 4 };

// Shifting out the low byte first gives little-endian output whatever the machine's own order: the
// 16-bit value 0x0102 becomes 02 01.
class Writer {
public:
    void u8(uint8_t v) { bytes.push_back(v); }
    void u16(uint16_t v) {
        for (int i = 0; i < 2; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void u32(uint32_t v) {
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void f32(float f) {
        uint32_t v;
        // Copies the bit pattern, where a cast would convert the value: 1.0f is written as
        // 0x3F800000, not as 1.
        std::memcpy(&v, &f, 4);
        u32(v);
    }
    std::vector<uint8_t> bytes;
};

// Holds references to the bytes and the name, so both must outlive it.
class Reader {
public:
    Reader(const std::vector<uint8_t>& bytes, const std::string& name) : bytes_(bytes), name_(name) {}
    [[noreturn]] void fail(const std::string& why) const {
        throw PackageError("mesh '" + name_ + "': " + why);
    }
    void need(size_t n) const {
        // `at_` never passes the end, so the subtraction cannot wrap, while `at_ + n` could for a
        // huge `n`.
        if (bytes_.size() - at_ < n) fail("truncated");
    }
    uint8_t u8() {
        need(1);
        return bytes_[at_++];
    }
    uint16_t u16() {
        need(2);
        uint16_t v = static_cast<uint16_t>(bytes_[at_] | bytes_[at_ + 1] << 8);
        at_ += 2;
        return v;
    }
    uint32_t u32() {
        need(4);
        uint32_t v = 0;
        // The cast comes before the shift because a byte of 0x80 or more, moved up 24 bits as an
        // `int`, would reach the sign bit.
        for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(bytes_[at_ + i]) << (8 * i);
        at_ += 4;
        return v;
    }
    float f32() {
        uint32_t v = u32();
        float f;
        std::memcpy(&f, &v, 4);
        return f;
    }
    // A count of items of `size` bytes that the rest of the data can hold.
    uint32_t count(size_t size) {
        uint32_t n = u32();
        // Widened before multiplying: in 32 bits, 0x40000001 items of 4 bytes would wrap to 4 and
        // pass.
        need(static_cast<size_t>(n) * size);
        return n;
    }
    bool atEnd() const { return at_ == bytes_.size(); }

private:
    const std::vector<uint8_t>& bytes_;
    const std::string& name_;
    size_t at_ = 0;
};

}  // namespace

std::vector<uint8_t> encodeMesh(const Mesh& mesh) {
    Writer w;
    for (char c : magic) w.u8(static_cast<uint8_t>(c));
    w.u16(layoutVersion);
    w.u32(static_cast<uint32_t>(mesh.vertexCount()));
    // Only the presence of a stream is stored, not its length, so each one written must hold
    // exactly one item per vertex.
    uint8_t streams = (mesh.normals().empty() ? 0 : Normals) | (mesh.uv().empty() ? 0 : Uvs) |
                      (mesh.colors().empty() ? 0 : Colours);
    w.u8(streams);
    // Records the mesh's format only; the indices below are written as 32 bits either way.
    w.u8(mesh.indexFormat() == IndexFormat::UInt32 ? 1 : 0);
    w.u16(0);
    w.u32(static_cast<uint32_t>(mesh.subMeshCount()));
    for (Vec3 v : mesh.vertices()) w.f32(v.x), w.f32(v.y), w.f32(v.z);
    for (Vec3 n : mesh.normals()) w.f32(n.x), w.f32(n.y), w.f32(n.z);
    for (Vec2 t : mesh.uv()) w.f32(t.x), w.f32(t.y);
    for (Color c : mesh.colors()) w.f32(c.r), w.f32(c.g), w.f32(c.b), w.f32(c.a);
    for (int s = 0; s < mesh.subMeshCount(); ++s) {
        const auto& indices = mesh.triangles(s);
        w.u32(static_cast<uint32_t>(indices.size()));
        for (uint32_t i : indices) w.u32(i);
    }
    // `bytes` is a member, not a local variable, so without the move it would be copied.
    return std::move(w.bytes);
}

std::shared_ptr<Mesh> decodeMesh(const std::vector<uint8_t>& bytes, const std::string& name) {
    Reader r(bytes, name);
    for (char c : magic)
        if (r.u8() != static_cast<uint8_t>(c)) r.fail("not a mesh");
    if (uint16_t v = r.u16(); v != layoutVersion) r.fail("unknown layout version " + std::to_string(v));
    uint32_t vertexCount = r.u32();
    uint8_t streams = r.u8();
    uint8_t indexFormat = r.u8();
    // Skips the two filler bytes without checking their value.
    r.u16();
    if (streams & ~(Normals | Uvs | Colours)) r.fail("unknown vertex streams");
    if (indexFormat > 1) r.fail("unknown index format");
    uint32_t submeshes = r.u32();
    if (submeshes == 0) r.fail("no submesh");
    // Every vertex and submesh takes bytes: a claim the data cannot back is refused up front.
    size_t floats = 3 + (streams & Normals ? 3 : 0) + (streams & Uvs ? 2 : 0) + (streams & Colours ? 4 : 0);
    // With normals and uvs a vertex takes 3 + 3 + 2 = 8 floats, so 100 vertices and one submesh
    // need 3200 + 4 bytes. The 4 is the submesh's index count; the indices themselves are checked
    // later by `count`.
    r.need(static_cast<size_t>(vertexCount) * floats * 4 + static_cast<size_t>(submeshes) * 4);

    auto mesh = std::make_shared<Mesh>(name);
    std::vector<Vec3> vertices(vertexCount);
    // Braces guarantee that the reads run left to right; as ordinary function arguments they could
    // run in any order and swap coordinates.
    for (auto& v : vertices) v = {r.f32(), r.f32(), r.f32()};
    mesh->setVertices(std::move(vertices));
    if (streams & Normals) {
        std::vector<Vec3> normals(vertexCount);
        for (auto& n : normals) n = {r.f32(), r.f32(), r.f32()};
        mesh->setNormals(std::move(normals));
    }
    if (streams & Uvs) {
        std::vector<Vec2> uv(vertexCount);
        for (auto& t : uv) t = {r.f32(), r.f32()};
        mesh->setUV(std::move(uv));
    }
    if (streams & Colours) {
        std::vector<Color> colors(vertexCount);
        for (auto& c : colors) c = {r.f32(), r.f32(), r.f32(), r.f32()};
        mesh->setColors(std::move(colors));
    }
    // The mesh stays at 32 bits while it is filled; a 16-bit format from the header is applied
    // only at the end.
    mesh->setIndexFormat(IndexFormat::UInt32);
    mesh->setSubMeshCount(static_cast<int>(submeshes));
    for (uint32_t s = 0; s < submeshes; ++s) {
        uint32_t n = r.count(4);
        if (n % 3 != 0)
            r.fail("submesh " + std::to_string(s) + " has an index count that is not a multiple of 3");
        std::vector<uint32_t> indices(n);
        for (auto& i : indices) {
            i = r.u32();
            // With 3 vertices the indices 0 to 2 pass. A mesh without vertices can have only empty
            // submeshes.
            if (i >= vertexCount) r.fail("submesh " + std::to_string(s) + " names a vertex it does not have");
        }
        mesh->setTriangles(std::move(indices), static_cast<int>(s));
    }
    if (!r.atEnd()) r.fail("bytes after the last submesh");
    if (indexFormat == 0) {
        try {
            mesh->setIndexFormat(IndexFormat::UInt16);
        } catch (const std::invalid_argument&) {
            // Turns the mesh's own refusal into the `PackageError` that callers expect for bad
            // data.
            r.fail("16-bit indices cannot hold its vertex count");
        }
    }
    return mesh;
}

}  // namespace engine
