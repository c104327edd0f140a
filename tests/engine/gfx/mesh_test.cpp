/*
 * Checks meshes first as plain data, then as drawn pixels. The Mesh tests work without a graphics
 * device: they compare built-in shapes with a table of expected values, rebuild normals from
 * triangles, and match the messages of refused arrays and indices. The MeshDrawTest fixture owns a
 * headless 32 x 32 device and one GLSL program; its draw() clears the frame, draws a mesh and
 * returns the pixels, which the tests index as row * 32 + column. The device lives as long as one
 * test, so its upload and draw counters are running totals over that test's draws.
 */
#include "engine/gfx/Mesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>
#include <tuple>

#include "GlTestDraw.h"
#include "engine/core/Engine.h"
#include "engine/gfx/GpuPainter.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/gl/GlContext.h"

namespace {

using namespace engine;

// One row of expected values. indices counts index entries, three per triangle, and bounds is a
// centre followed by half-sizes, so a cube of side 1 has extents of 0.5. closed marks the shapes
// that surround their centre, for which "outward" has a meaning.
struct Builtin {
    const char* name;
    std::function<MeshPtr()> make;
    int vertices, indices;
    Bounds bounds;
    bool closed;
};

// The plane's 121 vertices are 11 x 11 points, and its 600 indices are 10 x 10 cells of two
// triangles. The cube has 24 vertices instead of 8 because corners are not shared between faces,
// which lets each face keep its own normal.
const Builtin builtins[] = {
    {"quad", Mesh::createQuad, 4, 6, {{0, 0, 0}, {0.5f, 0.5f, 0}}, false},
    {"plane", Mesh::createPlane, 121, 600, {{0, 0, 0}, {5, 0, 5}}, false},
    {"cube", Mesh::createCube, 24, 36, {{0, 0, 0}, {0.5f, 0.5f, 0.5f}}, true},
    // 17 rings of 25 vertices; 24 x 16 cells of two triangles, less one at each pole cell.
    {"sphere",
     [] { return Mesh::createSphere(24, 16); },
     425,
     3 * (2 * 24 * 16 - 2 * 24),
     {{0, 0, 0}, {0.5f, 0.5f, 0.5f}},
     true},
};

void expectNear(Vec3 a, Vec3 b, const char* what) {
    EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
    EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
    EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

// Every triangle's front, cross(b - a, c - a), agrees with its vertices' normals; on the closed
// meshes both point away from the centre.
TEST(Mesh, BuiltinsHaveTheirSizeBoundsAndOutwardFronts) {
    for (const Builtin& b : builtins) {
        SCOPED_TRACE(b.name);
        MeshPtr mesh = b.make();
        EXPECT_EQ(mesh->name().empty(), false);
        EXPECT_EQ(mesh->vertexCount(), b.vertices);
        EXPECT_EQ(static_cast<int>(mesh->triangles().size()), b.indices);
        EXPECT_EQ(mesh->normals().size(), mesh->vertices().size());
        EXPECT_EQ(mesh->uv().size(), mesh->vertices().size());
        expectNear(mesh->bounds().center, b.bounds.center, "centre");
        expectNear(mesh->bounds().extents, b.bounds.extents, "extents");
        EXPECT_TRUE(mesh->problem().empty()) << mesh->problem();
        const auto& v = mesh->vertices();
        const auto& n = mesh->normals();
        const auto& t = mesh->triangles();
        for (size_t i = 0; i < t.size(); i += 3) {
            Vec3 front = Vec3::cross(v[t[i + 1]] - v[t[i]], v[t[i + 2]] - v[t[i]]);
            // This must come before the direction checks: a triangle with two equal corners has a
            // zero cross product, whose dot product says nothing about facing. ASSERT leaves the
            // test at the first bad triangle instead of reporting hundreds.
            ASSERT_GT(front.length(), 0) << "triangle " << i / 3 << " has no area";
            // Only the sign of the dot product counts, so the sum needs no normalising.
            Vec3 normals = n[t[i]] + n[t[i + 1]] + n[t[i + 2]];
            ASSERT_GT(Vec3::dot(front, normals), 0) << "triangle " << i / 3;
            if (b.closed) {
                // The sum of the corners is three times the triangle's centroid. It serves as the
                // outward direction only because the closed shapes are centred on the origin.
                ASSERT_GT(Vec3::dot(front, v[t[i]] + v[t[i + 1]] + v[t[i + 2]]), 0) << i / 3;
            }
        }
    }
    // The quad is not closed, so the loop cannot tell which way it faces; that is pinned here.
    MeshPtr quad = Mesh::createQuad();
    expectNear(quad->normals()[0], {0, 0, -1}, "the quad faces -z");
    EXPECT_EQ(quad->uv()[0], (Vec2{0, 0}));
    expectNear(quad->vertices()[0], {-0.5f, -0.5f, 0}, "uv (0, 0) is the bottom-left");
}

TEST(Mesh, RecalculatedNormalsFollowTheWinding) {
    MeshPtr cube = Mesh::createCube();
    // A copy, since the mesh's own normals are dropped on the next line. An empty array is
    // accepted there, so the values compared below must come from recalculateNormals().
    std::vector<Vec3> faceNormals = cube->normals();
    cube->setNormals({});
    cube->recalculateNormals();
    for (size_t i = 0; i < faceNormals.size(); ++i) expectNear(cube->normals()[i], faceNormals[i], "normal");
}

TEST(Mesh, RefusesArraysAndIndicesThatDoNotFit) {
    // The cases share this mesh and run in order. They count on its three vertices, its single
    // submesh and the index format a new mesh starts with.
    Mesh mesh;
    mesh.setVertices({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
    struct Case {
        const char* what;
        std::function<void()> change;
        const char* message;
    };
    const Case cases[] = {
        {"normals",
         [&] {
             mesh.setNormals({{0, 0, 1}});
         },
         "normals: 1 given for 3 vertices"},
        {"colours",
         [&] {
             mesh.setColors({{}, {}, {}, {}});
         },
         "colors: 4 given for 3 vertices"},
        {"partial triangle",
         [&] {
             mesh.setTriangles({0, 1});
         },
         "2 indices are not whole triangles"},
        {"wide index",
         [&] {
             // 70000 is above 65535, the largest 16-bit index. The same list is accepted below
             // once the format is UInt32.
             mesh.setTriangles({0, 1, 70000});
         },
         "need 32-bit indices"},
        {"no submesh",
         [&] {
             // Submeshes count from 0, so index 1 is already past the end of a mesh with one.
             mesh.setTriangles({0, 1, 2}, 1);
         },
         "submesh 1 of a mesh with 1"},
        {"no submeshes", [&] { mesh.setSubMeshCount(0); }, "at least one submesh"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            c.change();
            // Reached only if the change did not throw; the failure is recorded and the loop goes
            // on to the next case.
            ADD_FAILURE() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
    mesh.setIndexFormat(IndexFormat::UInt32);
    // An index beyond the vertices is not refused when it is set. It shows up in problem()
    // instead, while narrowing the format throws because 70000 would no longer fit.
    mesh.setTriangles({0, 1, 70000});
    EXPECT_THROW(mesh.setIndexFormat(IndexFormat::UInt16), std::invalid_argument);
    EXPECT_NE(mesh.problem().find("names vertex 70000 of 3"), std::string::npos) << mesh.problem();
}

// Normals as colours through a rotation, seen along +z by an orthographic view (NDC = world):
// with back faces culled every pixel shows a face towards the viewer (n.z < 0); with front faces
// culled, one facing away; with none culled, the depth test leaves the nearer, front ones.
class MeshDrawTest : public ::testing::Test {
protected:
    MeshDrawTest()
        : device(engine::gl::createHeadlessContext(), 32, 32),
          program(gltest::program(R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 1) in vec3 a_normal;
uniform mat3 _Rotation;
out vec3 v_normal;
void main() { v_normal = _Rotation * a_normal; gl_Position = vec4(_Rotation * a_position * 1.2, 1.0); })",
                                  R"(#version 300 es
precision highp float;
in vec3 v_normal;
out vec4 o_color;
void main() { o_color = vec4(normalize(v_normal) * 0.5 + 0.5, 1.0); })")) {}
    // Runs before the members are destroyed, so the GL context still exists. The device drops the
    // program first, because GL may hand out a deleted name again.
    ~MeshDrawTest() override {
        device.forgetProgram(program);
        glDeleteProgram(program);
    }

    // Clears to alpha 0 while the shader writes alpha 1, so a pixel's alpha tells whether the mesh
    // covered it.
    std::vector<Color32> draw(const Mesh& mesh, RenderState state) {
        Quat r = Quat::euler(30, 40, 0);
        // The rotated axes are the columns of the rotation matrix. They are laid out one after
        // another, as GL expects when the transpose argument is GL_FALSE.
        Vec3 x = r.rotate({1, 0, 0}), y = r.rotate({0, 1, 0}), z = r.rotate({0, 0, 1});
        const float columns[] = {x.x, x.y, x.z, y.x, y.y, y.z, z.x, z.y, z.z};
        device.setFrameTarget();
        device.clear(true, true, {0, 0, 0, 0});
        device.setRenderState(state);
        // Must come before glUniformMatrix3fv, which writes to the program in use.
        device.useProgram(program);
        glUniformMatrix3fv(glGetUniformLocation(program, "_Rotation"), 1, GL_FALSE, columns);
        device.drawMesh(mesh);
        Texture out(32, 32);
        device.readPixels(out);
        return out.pixels();
    }

    // Declared before program: members are initialised in this order, and the shaders need the
    // device's context to compile.
    GraphicsDevice device;
    GLuint program;
    Engine engine{EngineOptions::manual()};  // the UI shader's library, for a painter's draws
};

TEST_F(MeshDrawTest, ClosedMeshesShowTheirFrontsNearestFirst) {
    struct Case {
        CullMode cull;
        bool facingViewer;
    };
    for (const char* name : {"cube", "sphere"}) {
        MeshPtr mesh = std::string(name) == "cube" ? Mesh::createCube() : Mesh::createSphere();
        for (Case c : {Case{CullMode::Back, true}, Case{CullMode::Front, false}, Case{CullMode::Off, true}}) {
            SCOPED_TRACE(testing::Message() << name << " cull " << static_cast<int>(c.cull));
            RenderState state;
            state.depthTest = CompareFunction::Less;
            state.cull = c.cull;
            std::vector<Color32> pixels = draw(*mesh, state);
            EXPECT_EQ(pixels[0].a, 0) << "a corner stays clear";
            EXPECT_EQ(pixels[16 * 32 + 16].a, 255) << "the centre is covered";
            std::set<std::tuple<int, int, int>> faces;
            int covered = 0, wrongSide = 0;
            for (Color32 p : pixels) {
                if (p.a == 0) continue;
                ++covered;
                // Undoes the shader's n * 0.5 + 0.5: byte 0 gives -1 and byte 255 gives 1. One
                // byte step is about 0.008, so normals within 0.02 of edge-on have no reliable
                // sign and are counted as wrong.
                float nz = p.b / 127.5f - 1;
                if ((nz < 0) != c.facingViewer || std::abs(nz) < 0.02f) ++wrongSide;
                // A cube face has one normal and so one colour; dropping the low three bits groups
                // nearly equal bytes.
                faces.insert({p.r / 8, p.g / 8, p.b / 8});
            }
            // The sphere's radius is 0.5 * 1.2 * 16 = 9.6 pixels, about 290 pixels of area; the
            // cube shows at least one face's worth, 19.2 * 19.2 = 368.
            EXPECT_GT(covered, 200);
            // The sphere's silhouette has normals at right angles to the view: a few pixels there.
            EXPECT_LE(wrongSide, covered / 50) << "pixels of faces on the wrong side";
            if (std::string(name) == "cube") {
                EXPECT_EQ(faces.size(), 3u) << "three faces of a turned cube";
            }
        }
    }
}

// Batched geometry with vertex arrays of its own (the UI's) between two draws of a mesh.
TEST_F(MeshDrawTest, MeshesDrawAfterOtherVertexArrays) {
    MeshPtr cube = Mesh::createCube();
    RenderState state;
    state.depthTest = CompareFunction::Less;
    EXPECT_EQ(draw(*cube, state)[16 * 32 + 16].a, 255);
    {
        GpuPainter painter(device, 32, 32);
        painter.fillRect(Rect(0, 0, 8, 8), {1, 0, 0, 1});
    }
    EXPECT_EQ(draw(*cube, state)[16 * 32 + 16].a, 255) << "the cube's own vertex array is bound again";
}

TEST_F(MeshDrawTest, ChangesReuploadAndBadMeshesAreRefused) {
    Mesh mesh;
    mesh.setVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}});
    mesh.setTriangles({0, 1, 2});
    RenderState state = RenderState::opaqueCopy();
    draw(mesh, state);
    draw(mesh, state);
    EXPECT_EQ(device.counters().meshUploads, 1u);
    EXPECT_EQ(device.counters().draws, 2u);
    mesh.setSubMeshCount(2);
    EXPECT_THROW(device.drawMesh(mesh, 2), std::out_of_range);
    // The refused call still uploaded the changed mesh, so the upload comes before the submesh
    // check. The draw count stays at 2.
    EXPECT_EQ(device.counters().meshUploads, 2u);
    device.drawMesh(mesh, 1);  // empty: nothing drawn
    EXPECT_EQ(device.counters().draws, 2u);

    mesh.setVertices({{0, 0, 0}});  // the triangle now names vertices that are gone
    // setVertices() took the shorter array without complaint; the mismatch is found when the mesh
    // is drawn.
    EXPECT_THROW(device.drawMesh(mesh), std::logic_error);
}

}  // namespace
