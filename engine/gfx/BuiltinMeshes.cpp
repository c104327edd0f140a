// The built-in meshes. Fronts wind clockwise as seen from the side they face (see Mesh.h).
#include <cmath>
#include <numbers>

#include "engine/gfx/Mesh.h"

namespace engine {

namespace {

struct Builder {
    std::vector<Vec3> positions, normals;
    std::vector<Vec2> uv;
    std::vector<uint32_t> indices;

    uint32_t add(Vec3 p, Vec3 n, Vec2 t) {
        positions.push_back(p);
        normals.push_back(n);
        uv.push_back(t);
        return static_cast<uint32_t>(positions.size() - 1);
    }
    // A rectangle seen from its front with `right` to the right and `up` upwards: its front faces
    // cross(up, right).
    void face(Vec3 center, Vec3 right, Vec3 up, Vec3 normal) {
        uint32_t bl = add(center - right * 0.5f - up * 0.5f, normal, {0, 0});
        uint32_t tl = add(center - right * 0.5f + up * 0.5f, normal, {0, 1});
        uint32_t tr = add(center + right * 0.5f + up * 0.5f, normal, {1, 1});
        uint32_t br = add(center + right * 0.5f - up * 0.5f, normal, {1, 0});
        indices.insert(indices.end(), {bl, tl, tr, bl, tr, br});
    }
    std::shared_ptr<Mesh> build(const char* name) {
        auto mesh = std::make_shared<Mesh>(name);
        if (positions.size() > 65536) mesh->setIndexFormat(IndexFormat::UInt32);
        mesh->setVertices(std::move(positions));
        mesh->setNormals(std::move(normals));
        mesh->setUV(std::move(uv));
        mesh->setTriangles(std::move(indices));
        return mesh;
    }
};

}  // namespace

std::shared_ptr<Mesh> Mesh::createQuad() {
    Builder b;
    b.face({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, -1});
    return b.build("Quad");
}

std::shared_ptr<Mesh> Mesh::createPlane() {
    constexpr int cells = 10;
    constexpr float size = 10;
    Builder b;
    for (int z = 0; z <= cells; ++z) {
        for (int x = 0; x <= cells; ++x) {
            float u = static_cast<float>(x) / cells, v = static_cast<float>(z) / cells;
            b.add({(u - 0.5f) * size, 0, (v - 0.5f) * size}, {0, 1, 0}, {u, v});
        }
    }
    for (uint32_t z = 0; z < cells; ++z) {
        for (uint32_t x = 0; x < cells; ++x) {
            uint32_t near = z * (cells + 1) + x, far = near + cells + 1;
            // Seen from above with +x to the right, +z is up the view: near-left, far-left, far-right.
            b.indices.insert(b.indices.end(), {near, far, far + 1, near, far + 1, near + 1});
        }
    }
    return b.build("Plane");
}

std::shared_ptr<Mesh> Mesh::createCube() {
    Builder b;
    const Vec3 x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
    // Each face's right is cross(normal, up), so that cross(up, right) is the normal.
    struct Face {
        Vec3 normal, up;
    };
    for (Face f : {Face{-z, y}, Face{z, y}, Face{x, y}, Face{-x, y}, Face{y, z}, Face{-y, -z}}) {
        b.face(f.normal * 0.5f, Vec3::cross(f.normal, f.up), f.up, f.normal);
    }
    return b.build("Cube");
}

std::shared_ptr<Mesh> Mesh::createSphere(int segments, int rings) {
    segments = std::max(segments, 3);
    rings = std::max(rings, 2);
    Builder b;
    constexpr float pi = std::numbers::pi_v<float>;
    for (int i = 0; i <= rings; ++i) {
        float theta = pi * static_cast<float>(i) / static_cast<float>(rings);  // from the top pole
        // The poles exactly: a ring of one point, whatever sin(pi) rounds to.
        float ringRadius = i == 0 || i == rings ? 0.0f : std::sin(theta);
        float height = i == 0 ? 1.0f : i == rings ? -1.0f : std::cos(theta);
        for (int j = 0; j <= segments; ++j) {
            float phi = 2 * pi * static_cast<float>(j) / static_cast<float>(segments);
            Vec3 n{ringRadius * std::cos(phi), height, ringRadius * std::sin(phi)};
            b.add(n * 0.5f, n, {static_cast<float>(j) / segments, 1 - static_cast<float>(i) / rings});
        }
    }
    // Each triangle is wound so that its front faces outwards; the zero-area halves of the cells at
    // the poles are left out.
    auto triangle = [&](uint32_t a, uint32_t c, uint32_t d) {
        Vec3 pa = b.positions[a], pc = b.positions[c], pd = b.positions[d];
        Vec3 n = Vec3::cross(pc - pa, pd - pa);
        if (n.length() == 0.0f) return;
        if (Vec3::dot(n, pa + pc + pd) < 0) std::swap(c, d);
        b.indices.insert(b.indices.end(), {a, c, d});
    };
    uint32_t row = static_cast<uint32_t>(segments) + 1;
    for (uint32_t i = 0; i < static_cast<uint32_t>(rings); ++i) {
        for (uint32_t j = 0; j < static_cast<uint32_t>(segments); ++j) {
            uint32_t p = i * row + j, q = p + row;
            triangle(p, q, q + 1);
            triangle(p, q + 1, p + 1);
        }
    }
    return b.build("Sphere");
}

}  // namespace engine
