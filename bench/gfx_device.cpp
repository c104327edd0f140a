// CPU cost of draws through the GraphicsDevice against raw GLES making the same draws, headless on
// llvmpipe: 10,000 small textured quads a frame, with a new texture and a blend change every 100
// draws (100 "materials"). Both paths use one program and set one uniform per draw; the device
// path goes through its state cache, texture binding and drawMesh, the raw path binds, enables
// and draws by hand. The frame ends with glFinish, so the figures include llvmpipe drawing the
// quads, which is the same for both. "allocs_per_draw" counts the heap allocations of the
// device path (0 expected).
#include <GLES3/gl3.h>
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <vector>

#include "bench/support/HeapCount.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/gl/GlContext.h"

using namespace engine;

namespace {

constexpr int draws = 10000, materials = 100, frameSize = 512;

GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    return shader;
}

struct Scene {
    GraphicsDevice device{gl::createHeadlessContext(), frameSize, frameSize};
    GLuint program = 0;
    GLint offsetLocation = -1;
    std::vector<std::unique_ptr<Texture>> textures;
    MeshPtr quad = Mesh::createQuad();
    RenderState states[2] = {RenderState::opaqueCopy(), RenderState::alphaBlended()};

    Scene() {
        program = glCreateProgram();
        glAttachShader(program, compile(GL_VERTEX_SHADER, R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform vec4 _Offset;
out vec2 v_uv;
void main() { v_uv = a_uv; gl_Position = vec4(a_position.xy * 0.02 + _Offset.xy, 0.0, 1.0); })"));
        glAttachShader(program, compile(GL_FRAGMENT_SHADER, R"(#version 300 es
precision mediump float;
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv); })"));
        glLinkProgram(program);
        offsetLocation = glGetUniformLocation(program, "_Offset");
        for (int i = 0; i < materials; ++i) {
            auto t = std::make_unique<Texture>(8, 8);
            t->fill({uint8_t(i * 2), 128, 255, 200});
            textures.push_back(std::move(t));
        }
        for (RenderState& state : states) state.cull = CullMode::Off;
    }
    float x(int i) const { return static_cast<float>(i % 100) * 0.02f - 0.99f; }
    float y(int i) const { return static_cast<float>(i / 100) * 0.02f - 0.99f; }
};

Scene& scene() {
    static Scene s;
    return s;
}

void deviceFrame(Scene& s) {
    GraphicsDevice& d = s.device;
    d.beginFrame();
    d.clear(true, true, {0, 0, 0, 1});
    d.useProgram(s.program);
    glUniform1i(glGetUniformLocation(s.program, "_MainTex"), 0);
    for (int i = 0; i < draws; ++i) {
        int m = i / (draws / materials);
        d.setRenderState(s.states[m % 2]);
        d.bindTexture(0, *s.textures[m]);
        d.useProgram(s.program);
        glUniform4f(s.offsetLocation, s.x(i), s.y(i), 0, 0);
        d.drawMesh(*s.quad);
    }
    d.endFrame();
    glFinish();
}

void deviceDraws(benchmark::State& state) {
    Scene& s = scene();
    deviceFrame(s);  // uploads and shader variants
    uint64_t allocations = 0;
    for (auto _ : state) {
        auto before = heapcount::thisThread();
        deviceFrame(s);
        allocations += (heapcount::thisThread() - before).news;
    }
    state.counters["allocs_per_draw"] = benchmark::Counter(static_cast<double>(allocations) /
                                                           static_cast<double>(state.iterations() * draws));
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(deviceDraws)->Unit(benchmark::kMillisecond);

void rawDraws(benchmark::State& state) {
    Scene& s = scene();
    deviceFrame(s);  // the same textures and mesh on the GPU
    GLuint names[materials];
    for (int m = 0; m < materials; ++m) names[m] = s.device.textureName(*s.textures[m]);
    s.device.drawMesh(*s.quad);  // its vertex array is now bound
    GLint vao = 0;
    glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vao);
    for (auto _ : state) {
        glBindFramebuffer(GL_FRAMEBUFFER, s.device.frameFramebuffer());
        glViewport(0, 0, frameSize, frameSize);
        glClearColor(0, 0, 0, 1);
        glDepthMask(GL_TRUE);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        glUseProgram(s.program);
        glUniform1i(glGetUniformLocation(s.program, "_MainTex"), 0);
        glBindVertexArray(static_cast<GLuint>(vao));
        glActiveTexture(GL_TEXTURE0);
        glDisable(GL_CULL_FACE);
        glDepthFunc(GL_ALWAYS);
        glDepthMask(GL_FALSE);
        int bound = -1;
        for (int i = 0; i < draws; ++i) {
            int m = i / (draws / materials);
            if (m != bound) {
                if (m % 2) {
                    glEnable(GL_BLEND);
                    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
                } else {
                    glDisable(GL_BLEND);
                }
                glBindTexture(GL_TEXTURE_2D, names[m]);
                bound = m;
            }
            glUniform4f(s.offsetLocation, s.x(i), s.y(i), 0, 0);
            glDrawElements(GL_TRIANGLES, 6, GL_UNSIGNED_SHORT, nullptr);
        }
        glFinish();
    }
    s.device.invalidateStateCache();
    state.SetItemsProcessed(state.iterations() * draws);
}
BENCHMARK(rawDraws)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
