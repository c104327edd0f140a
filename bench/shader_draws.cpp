// Draw calls and blits through the engine's shaders and materials, side by side with raw GLES
// programs making the same draws with the same state changes, on the headless context.
//
// Every iteration ends with glFinish, so a figure is the whole frame's cost (llvmpipe rasterises
// on its own threads; wall time is what a frame costs). allocs_per_draw counts our operator new
// calls per draw; mallocs_per_iteration counts every heap block of the thread, the GL driver's own
// included, which the raw figures show as the driver's baseline.
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "bench/support/HeapCount.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/gl/GlContext.h"

using namespace engine;

namespace {

// Each benchmark comes as a pair, one going through the engine and one through raw GLES calls, fed
// with the same GLSL text, the same textures and the same draw order, so that the difference
// between the two figures is the engine's own cost. A pair follows one pattern: build the device
// and resources, run one warm-up frame, snapshot the thread's heap counters, time the loop, then
// turn the counter differences into per-draw and per-iteration figures. The raw halves still take
// their context, source textures and output framebuffer from a GraphicsDevice, and they call
// invalidateStateCache around their own GL work. The GL objects belong to the context of the
// device made in the same function, so nothing is shared between benchmarks.
constexpr int blitWidth = 1920, blitHeight = 1080;

// The position goes straight to clip space with no matrix, so the mesh itself must cover the range
// -1 to 1. There is no #version line here because rawProgram puts its own in front.
const char* blitVertex = R"(in vec3 a_position;
in vec2 a_uv;
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = vec4(a_position.xy, 0.0, 1.0); }
)";
const char* blitFragment = R"(in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _Tint;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Tint; }
)";

// Wraps the two GLSL sources in the engine's shader format. Both sources end with a newline, which
// puts each "end" on a line of its own. The pass turns off depth testing, depth writes and
// culling, as blitChainRaw does by hand.
std::string blitShaderText() {
    return std::string(
               "shader \"Bench/Tint\"\nproperty _MainTex texture white\nproperty _Tint color 1 1 1 1\n"
               "pass\nztest always\nzwrite off\ncull off\nvertex\n") +
           blitVertex + "end\nfragment\n" + blitFragment + "end\n";
}

std::unique_ptr<GraphicsDevice> makeDevice(int w, int h) {
    return std::make_unique<GraphicsDevice>(gl::createHeadlessContext(), w, h);
}

// Fills a texture with a gradient that differs between neighbouring pixels. Channels keep only the
// low 8 bits, so pixel (3, 5) is {3, 5, 6, 255} and x = 300 stores 44, which repeats the pattern
// every 256 pixels.
std::shared_ptr<Texture> pattern(int w, int h) {
    std::vector<Color32> pixels(static_cast<size_t>(w * h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            pixels[static_cast<size_t>(y) * w + x] = {uint8_t(x), uint8_t(y), uint8_t(x ^ y), 255};
    return std::make_shared<Texture>(w, h, std::move(pixels));
}

// A raw program from the same GLSL the engine's shader holds.
GLuint rawProgram(const char* vertex, const char* fragment) {
    // Compiles one stage and throws on failure, so a broken shader stops the run instead of being
    // timed as draws that do nothing.
    auto compile = [](GLenum type, const std::string& text) {
        GLuint s = glCreateShader(type);
        const char* src = text.c_str();
        glShaderSource(s, 1, &src, nullptr);
        glCompileShader(s);
        GLint ok = 0;
        glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
        if (!ok) throw std::runtime_error("raw shader does not compile");
        return s;
    };
    // GLSL ES requires #version to come first in the source, and fragment shaders have no default
    // float precision, so this head has to precede both stages.
    std::string head = "#version 300 es\nprecision highp float;\n";
    GLuint p = glCreateProgram();
    glAttachShader(p, compile(GL_VERTEX_SHADER, head + vertex));
    glAttachShader(p, compile(GL_FRAGMENT_SHADER, head + fragment));
    // Attribute slots take effect at the next link, so they must be bound before glLinkProgram.
    // The vertex arrays in this file rely on slot 0 for position and slot 2 for uv; binding a name
    // that the shader does not declare is no error.
    glBindAttribLocation(p, 0, "a_position");
    glBindAttribLocation(p, 1, "a_normal");
    glBindAttribLocation(p, 2, "a_uv");
    glBindAttribLocation(p, 3, "a_color");
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) throw std::runtime_error("raw program does not link");
    return p;
}

struct RawTarget {
    GLuint texture = 0, framebuffer = 0;
};

// Makes an RGBA8 texture with a framebuffer that renders into it. The caller owns both names, and
// both are left bound on return.
RawTarget rawTarget(int w, int h) {
    RawTarget t;
    glGenTextures(1, &t.texture);
    glBindTexture(GL_TEXTURE_2D, t.texture);
    // Storage only, with undefined contents. That is enough here because the blit chain draws over
    // a whole target before it samples it.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    // The default minifying filter needs mipmaps, and only level 0 exists, so without this line
    // the texture would be incomplete and would not sample as drawn.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glGenFramebuffers(1, &t.framebuffer);
    glBindFramebuffer(GL_FRAMEBUFFER, t.framebuffer);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, t.texture, 0);
    return t;
}

// Returns a vertex array holding one triangle that covers the whole screen, so there is no
// diagonal seam as with two triangles. The corners reach 3 in clip space and 2 in uv: at x = 1,
// halfway from -1 to 3, u is 1, so the visible square gets exactly the range 0 to 1.
GLuint rawTriangle() {
    const float vertices[] = {-1, -1, 0, 0, 0, 3, -1, 0, 2, 0, -1, 3, 0, 0, 2};
    GLuint vao = 0, vbo = 0;
    glGenVertexArrays(1, &vao);
    glGenBuffers(1, &vbo);
    glBindVertexArray(vao);
    glBindBuffer(GL_ARRAY_BUFFER, vbo);
    glBufferData(GL_ARRAY_BUFFER, sizeof vertices, vertices, GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 5 * sizeof(float), nullptr);
    glEnableVertexAttribArray(2);
    // Each vertex is five floats, so uv starts after three of them, at byte 12. The vertex array
    // records this buffer and layout, and callers need to bind nothing else.
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 5 * sizeof(float), reinterpret_cast<const void*>(12));
    glBindVertexArray(0);
    return vao;
}

// ---- six full-screen blits between temporaries ----

void blitChainEngine(benchmark::State& state) {
    // Declared first and so destroyed last, after the texture and material that are used with it.
    auto device = makeDevice(blitWidth, blitHeight);
    auto source = pattern(blitWidth, blitHeight);
    Material material(Shader::fromText(blitShaderText(), "bench"));
    int tint = Shader::propertyToID("_Tint");
    RenderTextureDescriptor d;
    d.width = blitWidth;
    d.height = blitHeight;
    // One frame ping-pongs between two temporaries: source to a, a to b, b to a, a to b, b to a,
    // and a to the null target, which makes the six draws that the counters divide by. No blit
    // reads the texture it writes.
    auto frame = [&](float shade) {
        device->beginFrame();
        auto a = device->temporaries().get(d);
        auto b = device->temporaries().get(d);
        material.setColor(tint, {shade, 1, 1, 1});
        Graphics::blit(source, a.get(), &material);
        Graphics::blit(a, b.get(), &material);
        Graphics::blit(b, a.get(), &material);
        Graphics::blit(a, b.get(), &material);
        Graphics::blit(b, a.get(), &material);
        Graphics::blit(a, nullptr, &material);
        device->temporaries().release(a);
        device->temporaries().release(b);
        device->endFrame();
        glFinish();
    };
    frame(1);  // uploads and compiles happen once, before timing
    // Taken after the warm-up, so the check below looks only at errors in the timed frames.
    uint64_t errors = Graphics::counters().errorDraws;
    auto before = heapcount::thisThread();
    float shade = 0;
    // The shade flips between 1 and 0, so the tint differs from the previous frame's each time and
    // a changed uniform is part of the measured work.
    for (auto _ : state) frame(shade = shade > 0.5f ? 0.0f : 1.0f);
    // Read before the counters are filled in, because building their names and map entries may
    // allocate as well.
    auto used = heapcount::thisThread() - before;
    if (Graphics::counters().errorDraws != errors) state.SkipWithError("a blit drew with the error shader");
    state.counters["allocs_per_draw"] = double(used.news) / double(state.iterations() * 6);
    state.counters["mallocs_per_iteration"] = double(used.blocks) / double(state.iterations());
}
BENCHMARK(blitChainEngine)->UseRealTime()->Unit(benchmark::kMillisecond);

void blitChainRaw(benchmark::State& state) {
    auto device = makeDevice(blitWidth, blitHeight);
    auto source = pattern(blitWidth, blitHeight);
    // The raw chain samples the engine's own GL texture, so both benchmarks read the same source
    // image.
    GLuint sourceName = device->textureName(*source);
    GLuint program = rawProgram(blitVertex, blitFragment);
    GLint tintAt = glGetUniformLocation(program, "_Tint");
    GLint texAt = glGetUniformLocation(program, "_MainTex");
    GLuint vao = rawTriangle();
    RawTarget a = rawTarget(blitWidth, blitHeight), b = rawTarget(blitWidth, blitHeight);
    GLuint frameFbo = device->frameFramebuffer();
    // The calls below change GL state without going through the device, so whatever it remembers
    // of that state is dropped.
    device->invalidateStateCache();
    // Fixed state for the whole run, set once because nothing in the raw frame changes it.
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_BLEND);
    glDisable(GL_CULL_FACE);
    glDepthMask(GL_FALSE);
    // Binds everything for each draw, even what has not changed, such as the program, the viewport
    // and the vertex array.
    auto draw = [&](GLuint from, GLuint into) {
        glBindFramebuffer(GL_FRAMEBUFFER, into);
        glViewport(0, 0, blitWidth, blitHeight);
        glUseProgram(program);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, from);
        glUniform1i(texAt, 0);
        glBindVertexArray(vao);
        glDrawArrays(GL_TRIANGLES, 0, 3);
    };
    float shade = 1;
    auto frame = [&] {
        // glUniform4f writes to the current program, so the program must be in use before the tint
        // is set. The value stays in the program for all six draws.
        glUseProgram(program);
        glUniform4f(tintAt, shade, 1, 1, 1);
        draw(sourceName, a.framebuffer);
        draw(a.texture, b.framebuffer);
        draw(b.texture, a.framebuffer);
        draw(a.texture, b.framebuffer);
        draw(b.texture, a.framebuffer);
        draw(a.texture, frameFbo);
        glFinish();
    };
    // Warm-up with shade 1; the loop flips before drawing, so the first timed frame already has a
    // different tint.
    frame();
    auto before = heapcount::thisThread();
    for (auto _ : state) {
        shade = shade > 0.5f ? 0.0f : 1.0f;
        frame();
    }
    auto used = heapcount::thisThread() - before;
    state.counters["allocs_per_draw"] = double(used.news) / double(state.iterations() * 6);
    state.counters["mallocs_per_iteration"] = double(used.blocks) / double(state.iterations());
    glDeleteFramebuffers(1, &a.framebuffer);
    glDeleteFramebuffers(1, &b.framebuffer);
    glDeleteTextures(1, &a.texture);
    glDeleteTextures(1, &b.texture);
    glDeleteProgram(program);
    // Deleting the raw objects also changes bindings, so the device's record is dropped again
    // before it is destroyed on return.
    device->invalidateStateCache();
}
BENCHMARK(blitChainRaw)->UseRealTime()->Unit(benchmark::kMillisecond);

// ---- 10,000 small textured quads with 100 materials ----

constexpr int quadCount = 10000, materialCount = 100;
constexpr int frameW = 1920, frameH = 1080;

const char* quadVertex = R"(in vec3 a_position;
in vec2 a_uv;
uniform mat4 _ObjectToWorld;
uniform mat4 _MatrixVP;
uniform vec4 _MainTex_ST;
out vec2 v_uv;
void main() {
    v_uv = a_uv * _MainTex_ST.xy + _MainTex_ST.zw;
    gl_Position = _MatrixVP * (_ObjectToWorld * vec4(a_position, 1.0));
}
)";
const char* quadFragment = R"(in vec2 v_uv;
uniform sampler2D _MainTex;
uniform vec4 _Color;
out vec4 fragColor;
void main() { fragColor = texture(_MainTex, v_uv) * _Color; }
)";

// Assembled like blitShaderText, but the pass states only its culling and leaves the other render
// state to the engine's defaults.
std::string quadShaderText() {
    return std::string(
               "shader \"Bench/Quad\"\nproperty _MainTex texture white\nproperty _Color color 1 1 1 1\n"
               "pass\ncull off\nvertex\n") +
           quadVertex + "end\nfragment\n" + quadFragment + "end\n";
}

// 100 rows of 100 quads of 10 x 10 pixels; quad i uses material i / 100 when grouped (as sorted
// queues draw them) and i % 100 when interleaved (a material change at every draw).
struct QuadScene {
    // Indexed by quad, while textures and colors are indexed by material; materialOf links the
    // two.
    std::vector<Matrix4x4> matrices;
    std::vector<std::shared_ptr<Texture>> textures;
    std::vector<Color> colors;
    // One world unit is one pixel of the 1920 x 1080 frame.
    Matrix4x4 viewProjection = Matrix4x4::ortho(0, frameW, 0, frameH, -1, 1);

    QuadScene() {
        for (int i = 0; i < quadCount; ++i) {
            // Quad 250 lands in column 50 of row 2, at (610, 25). Columns are 12 pixels apart and
            // rows 10, and the last quad, at (1198, 995), still lies inside the frame, so no quad
            // is clipped away.
            const int column = i % 100, row = i / 100;
            float x = 12.0f * static_cast<float>(column) + 10, y = 10.0f * static_cast<float>(row) + 5;
            matrices.push_back(Matrix4x4::translate({x, y, 0}) * Matrix4x4::scale({10, 10, 1}));
        }
        for (int m = 0; m < materialCount; ++m) {
            // The images are alike but each material gets its own texture object, so a change of
            // material is also a real change of texture binding.
            textures.push_back(pattern(16, 16));
            colors.push_back({static_cast<float>(m) / materialCount, 1, 1, 1});
        }
    }
    // With 10,000 quads and 100 materials, quad 250 uses material 2 when grouped and 50 when
    // interleaved. Both benchmarks call this, which keeps their draw order the same.
    static int materialOf(int quad, bool interleaved) {
        return interleaved ? quad % materialCount : quad / (quadCount / materialCount);
    }
};

void quadsEngine(benchmark::State& state) {
    bool interleaved = state.range(0) != 0;
    auto device = makeDevice(frameW, frameH);
    QuadScene scene;
    auto shader = Shader::fromText(quadShaderText(), "bench");
    std::vector<std::shared_ptr<Material>> materials;
    for (int m = 0; m < materialCount; ++m) {
        materials.push_back(std::make_shared<Material>(shader));
        materials.back()->setMainTexture(scene.textures[static_cast<size_t>(m)]);
        materials.back()->setColor(scene.colors[static_cast<size_t>(m)]);
    }
    auto quad = Mesh::createQuad();
    // Set once, before the warm-up; the frames themselves never set the camera.
    device->frameShaderState().setCamera(Matrix4x4::identity(), scene.viewProjection, {});
    auto frame = [&] {
        device->beginFrame();
        device->clear(true, true, {0, 0, 0, 1});
        for (int i = 0; i < quadCount; ++i)
            Graphics::drawMesh(*quad, scene.matrices[static_cast<size_t>(i)],
                               materials[static_cast<size_t>(QuadScene::materialOf(i, interleaved))].get());
        device->endFrame();
        glFinish();
    };
    frame();
    uint64_t errors = Graphics::counters().errorDraws, draws = Graphics::counters().draws;
    auto before = heapcount::thisThread();
    for (auto _ : state) frame();
    auto used = heapcount::thisThread() - before;
    // The figures count only if every quad was drawn with its own shader: 50 iterations must add
    // exactly 500,000 draws and no error draw. Otherwise the benchmark is reported as failed.
    if (Graphics::counters().errorDraws != errors ||
        Graphics::counters().draws - draws != static_cast<uint64_t>(state.iterations()) * quadCount)
        state.SkipWithError("the quads did not all draw with their shader");
    state.counters["allocs_per_draw"] = double(used.news) / double(state.iterations() * quadCount);
    state.counters["mallocs_per_iteration"] = double(used.blocks) / double(state.iterations());
    // The rate flag gives draws per second and the invert flag turns that into seconds per draw:
    // 100,000 draws in 0.2 s come out as 2e-6.
    state.counters["ns_per_draw"] = benchmark::Counter(
        double(state.iterations() * quadCount), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(quadsEngine)->ArgName("interleaved")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

void quadsRaw(benchmark::State& state) {
    bool interleaved = state.range(0) != 0;
    auto device = makeDevice(frameW, frameH);
    QuadScene scene;
    std::vector<GLuint> names;
    names.reserve(scene.textures.size());
    // Names are only borrowed; the scene keeps the textures themselves alive until the function
    // returns.
    for (const auto& t : scene.textures) names.push_back(device->textureName(*t));
    GLuint program = rawProgram(quadVertex, quadFragment);
    GLint objectAt = glGetUniformLocation(program, "_ObjectToWorld");
    GLint vpAt = glGetUniformLocation(program, "_MatrixVP");
    GLint stAt = glGetUniformLocation(program, "_MainTex_ST");
    GLint colorAt = glGetUniformLocation(program, "_Color");
    GLint texAt = glGetUniformLocation(program, "_MainTex");
    // The same quad the engine draws, in buffers of our own.
    auto quad = Mesh::createQuad();
    GLuint vao = 0, buffers[2] = {};
    glGenVertexArrays(1, &vao);
    glGenBuffers(2, buffers);
    glBindVertexArray(vao);
    // Interleaves position and uv as five floats, 20 bytes a vertex, with uv at byte 12.
    std::vector<float> vertices;
    for (int v = 0; v < quad->vertexCount(); ++v) {
        Vec3 p = quad->vertices()[static_cast<size_t>(v)];
        Vec2 t = quad->uv()[static_cast<size_t>(v)];
        vertices.insert(vertices.end(), {p.x, p.y, p.z, t.x, t.y});
    }
    // Narrowed to 16 bits to match GL_UNSIGNED_SHORT in the draw call; the two must change
    // together.
    std::vector<uint16_t> indices(quad->triangles().begin(), quad->triangles().end());
    glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * 4), vertices.data(),
                 GL_STATIC_DRAW);
    // The index buffer binding is stored in the vertex array, so this must happen while vao is
    // bound.
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * 2), indices.data(),
                 GL_STATIC_DRAW);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 20, nullptr);
    glEnableVertexAttribArray(2);
    glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, 20, reinterpret_cast<const void*>(12));
    auto count = static_cast<GLsizei>(indices.size());
    device->invalidateStateCache();
    auto frame = [&] {
        glBindFramebuffer(GL_FRAMEBUFFER, device->frameFramebuffer());
        glViewport(0, 0, frameW, frameH);
        // glClear obeys the colour and depth masks, so both are opened first; a mask left closed
        // would keep the old contents.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glDepthMask(GL_TRUE);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
        glDisable(GL_CULL_FACE);
        glDisable(GL_BLEND);
        glUseProgram(program);
        glUniformMatrix4fv(vpAt, 1, GL_FALSE, scene.viewProjection.data());
        // Scale 1 and offset 0 leave the uv as it is. A uniform starts at zero, so without this
        // line every pixel would sample one texel.
        glUniform4f(stAt, 1, 1, 0, 0);
        glUniform1i(texAt, 0);
        glActiveTexture(GL_TEXTURE0);
        glBindVertexArray(vao);
        // Matches no material, so the first quad of a frame always binds its texture and colour.
        // After that a grouped frame makes 100 changes in all and an interleaved one 10,000.
        int current = -1;
        for (int i = 0; i < quadCount; ++i) {
            int m = QuadScene::materialOf(i, interleaved);
            if (m != current) {
                glBindTexture(GL_TEXTURE_2D, names[static_cast<size_t>(m)]);
                Color c = scene.colors[static_cast<size_t>(m)];
                glUniform4f(colorAt, c.r, c.g, c.b, c.a);
                current = m;
            }
            // The one uniform that differs for every quad, so it is sent outside the material
            // check.
            glUniformMatrix4fv(objectAt, 1, GL_FALSE, scene.matrices[static_cast<size_t>(i)].data());
            glDrawElements(GL_TRIANGLES, count, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    };
    frame();
    auto before = heapcount::thisThread();
    for (auto _ : state) frame();
    auto used = heapcount::thisThread() - before;
    state.counters["allocs_per_draw"] = double(used.news) / double(state.iterations() * quadCount);
    state.counters["mallocs_per_iteration"] = double(used.blocks) / double(state.iterations());
    state.counters["ns_per_draw"] = benchmark::Counter(
        double(state.iterations() * quadCount), benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    glBindVertexArray(0);
    glDeleteVertexArrays(1, &vao);
    glDeleteBuffers(2, buffers);
    glDeleteProgram(program);
    device->invalidateStateCache();
}
BENCHMARK(quadsRaw)->ArgName("interleaved")->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

// Defines main, so it has to stand outside the anonymous namespace.
BENCHMARK_MAIN();
