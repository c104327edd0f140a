/*
 * Builds an engine mesh from OBJ text in one pass over the triangulated corners. OBJ indexes
 * positions, normals and uvs separately, while the mesh has one index per vertex, so each distinct
 * triple of indices becomes one vertex, shared by all submeshes. Positions, normals and uvs grow
 * together, which keeps an index pointing at the same vertex in each array. A parse failure, an
 * index out of range or a model without triangles ends in std::runtime_error.
 */
#include "tools/shellpack/ObjImport.h"

#include <tiny_obj_loader.h>

#include <map>
#include <stdexcept>
#include <tuple>
#include <vector>

#include "engine/gfx/Mesh.h"

namespace shellpack {

std::shared_ptr<engine::Mesh> importObj(std::string_view text, const std::string& origin) {
    tinyobj::ObjReaderConfig config;
    // The corner loop relies on this: it takes every three indices as one triangle.
    config.triangulate = true;
    config.vertex_color = true;
    config.mtl_search_path = "";
    tinyobj::ObjReader reader;
    // Material libraries are not read: an empty text stands for any the file names.
    if (!reader.ParseFromString(std::string(text), "", config)) {
        std::string why = reader.Error();
        while (!why.empty() && why.back() == '\n') why.pop_back();
        throw std::runtime_error("'" + origin + "': not an OBJ model: " + (why.empty() ? "unreadable" : why));
    }
    const tinyobj::attrib_t& attrib = reader.GetAttrib();
    bool hasNormals = !attrib.normals.empty();
    bool hasUvs = !attrib.texcoords.empty();
    // tinyobjloader fills colours with white when the file gives none.
    bool hasColors = false;
    // Stops at the first colour that is not white. A file that spells out only white counts as
    // having no colours.
    for (size_t i = 0; i + 2 < attrib.colors.size() && !hasColors; i += 3)
        hasColors = attrib.colors[i] != 1 || attrib.colors[i + 1] != 1 || attrib.colors[i + 2] != 1;

    std::vector<engine::Vec3> positions, normals;
    std::vector<engine::Vec2> uvs;
    std::vector<engine::Color> colors;
    // Maps a corner's position, normal and uv indices to its vertex number, with -1 for an absent
    // normal or uv. A quad split into two triangles has six corners but makes only four vertices.
    std::map<std::tuple<int, int, int>, uint32_t> corners;
    std::vector<std::vector<uint32_t>> submeshes;
    for (const auto& shape : reader.GetShapes()) {
        std::vector<uint32_t> triangles;
        for (const auto& index : shape.mesh.indices) {
            int n = hasNormals ? index.normal_index : -1;
            int t = hasUvs ? index.texcoord_index : -1;
            // The reader takes indices as written: a face may name corners the file lacks.
            auto missing = [&](int i, size_t available, const char* what) {
                if (i >= 0 && static_cast<size_t>(i) < available) return;
                throw std::runtime_error("'" + origin + "': a face names " + what + " " +
                                         std::to_string(i + 1) + " of " + std::to_string(available));
            };
            // Checked before anything is read from the arrays. A negative normal or uv index means
            // "none" and passes, but a position is required. Messages count from 1 as OBJ does:
            // index 8 with 8 positions reads "position 9 of 8".
            missing(index.vertex_index, attrib.vertices.size() / 3, "position");
            if (n >= 0) missing(n, attrib.normals.size() / 3, "normal");
            if (t >= 0) missing(t, attrib.texcoords.size() / 2, "texture coordinate");
            // The size before the push is the new vertex's number; for a known triple emplace
            // changes nothing and returns the earlier one.
            auto [at, fresh] = corners.emplace(std::make_tuple(index.vertex_index, n, t),
                                               static_cast<uint32_t>(positions.size()));
            if (fresh) {
                size_t v = static_cast<size_t>(index.vertex_index) * 3;
                positions.push_back({-attrib.vertices[v], attrib.vertices[v + 1], attrib.vertices[v + 2]});
                if (hasColors && v + 2 < attrib.colors.size())
                    colors.push_back({attrib.colors[v], attrib.colors[v + 1], attrib.colors[v + 2], 1});
                // In a file where only some corners have normals, the rest point straight up, so
                // the array still has one normal per vertex.
                if (hasNormals) {
                    size_t k = static_cast<size_t>(std::max(n, 0)) * 3;
                    normals.push_back(n < 0 ? engine::Vec3{0, 1, 0}
                                            : engine::Vec3{-attrib.normals[k], attrib.normals[k + 1],
                                                           attrib.normals[k + 2]});
                }
                if (hasUvs) {
                    size_t k = static_cast<size_t>(std::max(t, 0)) * 2;
                    uvs.push_back(t < 0 ? engine::Vec2{}
                                        : engine::Vec2{attrib.texcoords[k], attrib.texcoords[k + 1]});
                }
            }
            triangles.push_back(at->second);
            // Mirroring turns the picture's windings around: reverse each triangle to keep its front.
            if (triangles.size() % 3 == 0)
                std::swap(triangles[triangles.size() - 1], triangles[triangles.size() - 2]);
        }
        if (!triangles.empty()) submeshes.push_back(std::move(triangles));
    }
    if (submeshes.empty()) throw std::runtime_error("'" + origin + "': the model has no triangle");

    auto mesh = std::make_shared<engine::Mesh>(origin);
    mesh->setVertices(std::move(positions));
    if (hasNormals) mesh->setNormals(std::move(normals));
    if (hasUvs) mesh->setUV(std::move(uvs));
    if (hasColors) mesh->setColors(std::move(colors));
    // 65535 vertices end at index 65534 and still fit 16 bits; more switch to 32-bit indices.
    if (mesh->vertexCount() > 65535) mesh->setIndexFormat(engine::IndexFormat::UInt32);
    mesh->setSubMeshCount(static_cast<int>(submeshes.size()));
    for (size_t s = 0; s < submeshes.size(); ++s)
        mesh->setTriangles(std::move(submeshes[s]), static_cast<int>(s));
    if (!hasNormals) mesh->recalculateNormals();
    return mesh;
}

}  // namespace shellpack
