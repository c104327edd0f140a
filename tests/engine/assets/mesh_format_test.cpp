/*
 * Checks the binary mesh encoding: a mesh must come through encodeMesh and decodeMesh unchanged,
 * and damaged bytes must raise a PackageError whose text names the fault. The helper's two-submesh
 * mesh feeds the round trip, the damage cases and the package test. The package tests create an
 * Engine first and take its ShaderLibrary, since loading a package registers the shaders it holds
 * there. The last test does this from four threads while the main thread keeps looking names up.
 */
#include <gtest/gtest.h>

#include <thread>

#include "engine/assets/AssetPackage.h"
#include "engine/assets/MeshFormat.h"
#include "engine/assets/PackageWriter.h"
#include "engine/core/Engine.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/ShaderLibrary.h"

using namespace engine;

namespace {

// Two triangles sit in separate submeshes over four shared vertices. The damage test counts byte
// offsets back from the end of this mesh's encoding, so changing the number of submeshes or
// indices here means changing those offsets too.
std::shared_ptr<Mesh> twoSubmeshes() {
    auto mesh = std::make_shared<Mesh>("m");
    mesh->setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}});
    mesh->setNormals({{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, -1}});
    mesh->setUV({{0, 0}, {1, 0}, {0, 1}, {1, 1}});
    mesh->setColors({Color::white(), {1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 0.5f}});
    mesh->setSubMeshCount(2);
    mesh->setTriangles({0, 2, 1}, 0);
    mesh->setTriangles({1, 2, 3}, 1);
    return mesh;
}

}  // namespace

TEST(MeshFormat, RoundTripsEveryStreamAndSubmesh) {
    auto original = twoSubmeshes();
    auto copy = decodeMesh(encodeMesh(*original), "copy");
    EXPECT_EQ(copy->name(), "copy");
    EXPECT_EQ(copy->vertices(), original->vertices());
    EXPECT_EQ(copy->normals(), original->normals());
    EXPECT_EQ(copy->uv(), original->uv());
    EXPECT_EQ(copy->colors(), original->colors());
    ASSERT_EQ(copy->subMeshCount(), 2);
    EXPECT_EQ(copy->triangles(1), (std::vector<uint32_t>{1, 2, 3}));
    // The index format is a property of the mesh and not the width of the stored indices: the
    // offsets in the damage test count four bytes for each index.
    EXPECT_EQ(copy->indexFormat(), IndexFormat::UInt16);
    EXPECT_EQ(copy->problem(), "");

    // Streams the mesh never had must come back empty, not filled with default values.
    Mesh bare;
    bare.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    bare.setTriangles({0, 1, 2});
    auto bareCopy = decodeMesh(encodeMesh(bare), "bare");
    EXPECT_TRUE(bareCopy->normals().empty());
    EXPECT_TRUE(bareCopy->colors().empty());
}

TEST(MeshFormat, RefusesDamagedBytesNamingTheMesh) {
    const std::vector<uint8_t> good = encodeMesh(*twoSubmeshes());
    // Replaces one byte in a fresh copy, so the cases cannot affect each other.
    auto with = [&](size_t at, uint8_t value) {
        auto bytes = good;
        bytes[at] = value;
        return bytes;
    };
    // Submesh 1 ends the data with a 4-byte count and three 4-byte indices, 16 bytes, and submesh
    // 0's three indices take the 12 before that, so this is 28 bytes from the end. The 4 bytes in
    // front of it hold submesh 0's index count, which one case changes from 3 to 4.
    size_t firstIndex = good.size() - 4 * sizeof(uint32_t) - 3 * sizeof(uint32_t);  // submesh 0's first index
    struct Case {
        std::vector<uint8_t> bytes;
        const char* message;
    };
    // Counts are stored low byte first. Byte 16 is the low byte of the submesh count and byte 19
    // its high byte, so 0xAA there turns 2 submeshes into 0xAA000002. Index 9 is refused because
    // the mesh has four vertices, 0 to 3.
    const Case cases[] = {
        {{}, "mesh 'm': truncated"},
        {std::vector<uint8_t>(good.begin(), good.end() - 1), "mesh 'm': truncated"},
        {with(0, 'X'), "mesh 'm': not a mesh"},
        {with(6, 2), "unknown layout version 2"},
        {with(12, 8), "unknown vertex streams"},
        {with(13, 2), "unknown index format"},
        {with(16, 0), "no submesh"},
        {with(8, 200), "truncated"},    // more vertices than the bytes hold
        {with(19, 0xAA), "truncated"},  // more submeshes than the bytes hold
        {with(firstIndex, 9), "submesh 0 names a vertex it does not have"},
        {with(firstIndex - 4, 4), "submesh 0 has an index count that is not a multiple of 3"},
        {[&] {
             auto bytes = good;
             bytes.push_back(0);
             return bytes;
         }(),
         "bytes after the last submesh"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        try {
            decodeMesh(c.bytes, "m");
            // Unlike FAIL, this does not return, so the remaining cases still run.
            ADD_FAILURE() << "decoded";
        } catch (const PackageError& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(MeshFormat, PackagesCarryMeshesAndRegisterTheirShaders) {
    Engine engine(EngineOptions::manual());
    ShaderLibrary& library = engine.services().get<ShaderLibrary>();
    PackageWriter writer;
    writer.add("Quad", EntryKind::Mesh, encodeMesh(*twoSubmeshes()));
    writer.add("Pkg/Good", EntryKind::Shader,
               std::string_view(
                   "shader \"Pkg/Good\"\npass\nvertex\nvoid main(){}\nend\nfragment\nvoid main(){}\nend\n"));
    writer.add("Pkg/Bad", EntryKind::Shader, std::string_view("shader \"Pkg/Bad\"\n"));
    writer.add("Broken", EntryKind::Mesh, std::string_view("not a mesh"));
    // The faulty shader and mesh do not stop the package from loading; their errors surface when
    // the entry itself is asked for.
    auto load = AssetPackage::loadFromMemory(writer.toBytes(), "pkg");
    ASSERT_TRUE(load) << load.error;
    EXPECT_TRUE(library.contains("Pkg/Good"));
    EXPECT_FALSE(library.contains("Pkg/Bad")) << "a shader that does not parse is left out";
    EXPECT_EQ(load->loadMesh("Quad")->subMeshCount(), 2);
    EXPECT_THROW(load->loadMesh("Broken"), PackageError);
    EXPECT_THROW(load->loadShader("Pkg/Bad"), ShaderError);
    EXPECT_EQ(load->loadMesh("Pkg/Good"), nullptr) << "a name of another kind is no mesh";
}

TEST(MeshFormat, PackagesLoadedOnOtherThreadsRegisterTheirShadersSafely) {
    Engine engine(EngineOptions::manual());
    ShaderLibrary& library = engine.services().get<ShaderLibrary>();
    auto package = [](int t) {
        PackageWriter writer;
        for (int i = 0; i < 10; ++i) {
            std::string name = "Threads/" + std::to_string(t) + "/" + std::to_string(i);
            // The shader names differ between threads but the property names _P0 to _P9 are the
            // same, so the threads compete to register the same ten ids.
            writer.add(name, EntryKind::Shader,
                       "shader \"" + name + "\"\nproperty _P" + std::to_string(i) +
                           " float 1\npass\nvertex\nvoid main(){}\nend\nfragment\nvoid main(){}\nend\n");
        }
        return writer.toBytes();
    };
    std::vector<std::thread> loaders;
    loaders.reserve(4);
    // The thread number is captured by value because the loop variable changes while the threads
    // run.
    for (int t = 0; t < 4; ++t)
        loaders.emplace_back([&, t] {
            ASSERT_TRUE(AssetPackage::loadFromMemory(package(t), "p" + std::to_string(t), &library));
        });
    // The main thread looks names up meanwhile, as a running game does.
    for (int i = 0; i < 200; ++i) (void)library.contains("Threads/0/0");
    // The joins must come before the checks below: an ASSERT that returned earlier would destroy
    // running threads, which terminates the program.
    for (auto& t : loaders) t.join();
    for (int t = 0; t < 4; ++t)
        for (int i = 0; i < 10; ++i) {
            auto shader = Shader::find("Threads/" + std::to_string(t) + "/" + std::to_string(i));
            ASSERT_TRUE(shader);
            EXPECT_EQ(shader->source().properties[0].id, Shader::propertyToID("_P" + std::to_string(i)));
        }
}
