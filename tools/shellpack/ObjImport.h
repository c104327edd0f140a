#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace engine {
class Mesh;
}

namespace shellpack {

// A Wavefront OBJ model as a mesh: polygons become triangles, each object or group a submesh
// (in file order), and the model turns from OBJ's right-handed space into the engine's
// left-handed one by mirroring x, each triangle's corners reversed so that its front stays the
// side it was (OBJ's counter-clockwise fronts become the engine's clockwise ones).
// A corner's position, normal and uv make one vertex; normals are calculated when the file has
// none. Materials are not read. Throws std::runtime_error naming `origin` for a file that is not
// OBJ or holds no triangle.
std::shared_ptr<engine::Mesh> importObj(std::string_view text, const std::string& origin);

}  // namespace shellpack
