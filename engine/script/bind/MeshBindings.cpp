// Meshes: shared assets, as the renderers that draw them hold them.
#include <stdexcept>

#include "engine/gfx/Mesh.h"
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineBindings.h"

namespace engine::script {

namespace {

// Bad triangle lists and submesh numbers come back as the script's error.
template <class F>
auto checked(F&& call) {
    // Only these two exception types are turned into script errors; others pass through unchanged.
    // The plain auto return hands results back by value and also allows calls that return nothing,
    // so getters and setters can share the helper.
    try {
        return call();
    } catch (const std::invalid_argument& e) {
        // The message is taken while the caught exception is still alive.
        throw ScriptError(e.what());
    } catch (const std::out_of_range& e) {
        throw ScriptError(e.what());
    }
}

}  // namespace

void registerMeshClasses(ScriptState& state) {
    // triangles reads submesh 0, while GetTriangles and SetTriangles take a submesh number counted
    // from 0. subMeshCount accepts 1 to 1024, so a script cannot ask for a mesh without submeshes.
    // Two triangles sharing an edge need six indices, such as 0, 1, 2, 0, 2, 3.
    state.beginClass<Mesh>("Engine.Mesh")
        .base<Object>()
        .staticMethod<[]() { return std::make_shared<Mesh>(); }>("New")
        .staticMethod<&Mesh::createQuad>("CreateQuad")
        .staticMethod<&Mesh::createPlane>("CreatePlane")
        .staticMethod<&Mesh::createCube>("CreateCube")
        .staticMethod<[]() { return Mesh::createSphere(); }>("CreateSphere")
        .property<&Mesh::vertices, &Mesh::setVertices>("vertices")
        .property<&Mesh::normals, &Mesh::setNormals>("normals")
        .property<&Mesh::uv, &Mesh::setUV>("uv")
        .property<&Mesh::colors, &Mesh::setColors>("colors")
        .readonly<&Mesh::vertexCount>("vertexCount")
        .property<&Mesh::subMeshCount,
                  [](Mesh& m, InRange<int, 1, 1024> count) { m.setSubMeshCount(count); }>("subMeshCount")
        // Indices count from 0, three a triangle.
        .property<[](const Mesh& m) { return m.triangles(0); },
                  [](Mesh& m, std::vector<uint32_t> t) { checked([&] { m.setTriangles(std::move(t)); }); }>(
            "triangles")
        .method<[](const Mesh& m, int submesh) { return checked([&] { return m.triangles(submesh); }); }>(
            "GetTriangles")
        .method<[](Mesh& m, std::vector<uint32_t> t, int submesh) {
            // The list arrives by value and is moved on, which saves a second copy of what may be
            // a large array.
            checked([&] { m.setTriangles(std::move(t), submesh); });
        }>("SetTriangles")
        .property<&Mesh::bounds, &Mesh::setBounds>("bounds")
        .method<&Mesh::recalculateBounds>("RecalculateBounds")
        .method<&Mesh::recalculateNormals>("RecalculateNormals")
        .method<&Mesh::clear>("Clear")
        .end();
}

}  // namespace engine::script
