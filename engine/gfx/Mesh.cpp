/*
 * Holds the editable side of a mesh: setters check their input, replace an array and call
 * changed(), which moves the version on. Vertices come first, because setNormals, setUV and
 * setColors compare their counts with the vertices held at that moment. setVertices does not look
 * at the other arrays, so a new vertex count can leave them disagreeing until they are set again.
 * problem() checks the whole mesh afterwards, and recalculateNormals relies on it before indexing.
 */
#include "engine/gfx/Mesh.h"

#include <algorithm>
#include <stdexcept>

namespace engine {

namespace {

// An empty array passes for whatever vertex count, which is how an attribute is removed. With 4
// vertices, 0 or 4 entries pass and 3 throw.
template <class T>
void checkCount(const char* what, const std::vector<T>& values, size_t vertices) {
    if (!values.empty() && values.size() != vertices) {
        throw std::invalid_argument(std::string("mesh ") + what + ": " + std::to_string(values.size()) +
                                    " given for " + std::to_string(vertices) + " vertices");
    }
}

constexpr uint32_t maxUInt16Index = 65535;

}  // namespace

// Starts with one empty submesh, so triangles(0) and setTriangles with the default submesh work on
// a new mesh.
Mesh::Mesh(std::string name) : submeshes_(1) {
    setName(std::move(name));
}

void Mesh::setVertices(std::vector<Vec3> vertices) {
    vertices_ = std::move(vertices);
    // Replaces bounds given earlier through setBounds, so custom bounds must be set after the
    // vertices.
    recalculateBounds();
    changed();
}

void Mesh::setNormals(std::vector<Vec3> normals) {
    checkCount("normals", normals, vertices_.size());
    normals_ = std::move(normals);
    changed();
}

void Mesh::setUV(std::vector<Vec2> uv) {
    checkCount("uv", uv, vertices_.size());
    uv_ = std::move(uv);
    changed();
}

void Mesh::setColors(std::vector<Color> colors) {
    checkCount("colors", colors, vertices_.size());
    colors_ = std::move(colors);
    changed();
}

void Mesh::setIndexFormat(IndexFormat format) {
    if (format == IndexFormat::UInt16) {
        for (const auto& indices : submeshes_) {
            // max_element returns the end iterator for an empty list, so the empty test must come
            // before the dereference. The format is assigned only after each submesh passed, so a
            // throw leaves the mesh as it was.
            if (!indices.empty() && *std::max_element(indices.begin(), indices.end()) > maxUInt16Index) {
                throw std::invalid_argument("mesh has indices above 65535: 16-bit indices cannot hold them");
            }
        }
    }
    indexFormat_ = format;
    changed();
}

void Mesh::setSubMeshCount(int count) {
    // Checked before the cast to size_t, which would turn a negative count into a huge one.
    if (count < 1)
        throw std::invalid_argument("mesh needs at least one submesh, not " + std::to_string(count));
    submeshes_.resize(static_cast<size_t>(count));
    changed();
}

const std::vector<uint32_t>& Mesh::triangles(int submesh) const {
    if (submesh < 0 || submesh >= subMeshCount()) {
        throw std::out_of_range("submesh " + std::to_string(submesh) + " of a mesh with " +
                                std::to_string(subMeshCount()));
    }
    return submeshes_[static_cast<size_t>(submesh)];
}

void Mesh::setTriangles(std::vector<uint32_t> indices, int submesh) {
    // Called only for its throw, and before anything is stored, since the subscript further down
    // is unchecked. Indices are not compared with the vertex count here, so triangles may be set
    // before vertices; problem() finds those out of range.
    triangles(submesh);  // range check
    if (indices.size() % 3 != 0) {
        throw std::invalid_argument("mesh triangles: " + std::to_string(indices.size()) +
                                    " indices are not whole triangles");
    }
    if (indexFormat_ == IndexFormat::UInt16 && !indices.empty() &&
        *std::max_element(indices.begin(), indices.end()) > maxUInt16Index) {
        throw std::invalid_argument("mesh triangles: indices above 65535 need 32-bit indices");
    }
    submeshes_[static_cast<size_t>(submesh)] = std::move(indices);
    changed();
}

void Mesh::recalculateBounds() {
    if (vertices_.empty()) {
        bounds_ = {};
        return;
    }
    // Starts from a real vertex, not from zero: x values of 5 and 7 must give 5..7, not 0..7.
    Vec3 lo = vertices_[0], hi = vertices_[0];
    for (Vec3 v : vertices_) {
        lo = {std::min(lo.x, v.x), std::min(lo.y, v.y), std::min(lo.z, v.z)};
        hi = {std::max(hi.x, v.x), std::max(hi.y, v.y), std::max(hi.z, v.z)};
    }
    bounds_ = Bounds::fromMinMax(lo, hi);
}

void Mesh::recalculateNormals() {
    // Also proves every index is below the vertex count, which the unchecked subscripts below
    // need.
    if (!problem().empty()) throw std::logic_error(problem());
    std::vector<Vec3> sums(vertices_.size());
    for (const auto& indices : submeshes_) {
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            Vec3 a = vertices_[indices[i]], b = vertices_[indices[i + 1]], c = vertices_[indices[i + 2]];
            // Left unnormalized so that larger triangles weigh more in the sum. For a (0,0,0), b
            // (0,1,0), c (1,0,0) the result is (0,0,-1). Sums are shared by all submeshes, so
            // shading is smooth across their borders too.
            Vec3 n = Vec3::cross(b - a, c - a);  // twice the area long
            for (size_t k = 0; k < 3; ++k) sums[indices[i + k]] = sums[indices[i + k]] + n;
        }
    }
    for (Vec3& n : sums) n = n.normalized();
    normals_ = std::move(sums);
    changed();
}

void Mesh::clear() {
    vertices_.clear();
    normals_.clear();
    uv_.clear();
    colors_.clear();
    // Back to the one empty submesh of a new mesh. The name and the index format stay.
    submeshes_.assign(1, {});
    bounds_ = {};
    changed();
}

// Returns the first problem found, or an empty string when there is none. With 4 vertices index 3
// passes and index 4 is reported.
std::string Mesh::problem() const {
    size_t n = vertices_.size();
    auto disagree = [n](const char* what, size_t count) {
        return std::string("mesh ") + what + " has " + std::to_string(count) + " entries for " +
               std::to_string(n) + " vertices";
    };
    if (!normals_.empty() && normals_.size() != n) return disagree("normals", normals_.size());
    if (!uv_.empty() && uv_.size() != n) return disagree("uv", uv_.size());
    if (!colors_.empty() && colors_.size() != n) return disagree("colors", colors_.size());
    for (size_t s = 0; s < submeshes_.size(); ++s) {
        for (uint32_t index : submeshes_[s]) {
            if (index >= n) {
                return "mesh '" + name() + "' submesh " + std::to_string(s) + " names vertex " +
                       std::to_string(index) + " of " + std::to_string(n);
            }
        }
    }
    return {};
}

}  // namespace engine
