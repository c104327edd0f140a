/*
 * Compiles two GLSL ES programs and draws a clip-space quad with them through the graphics device.
 * The free functions build a program and report GLSL errors as test failures; QuadDrawer owns two
 * such programs and one mesh, and its draw calls select a program, set its uniforms and hand over
 * the mesh. A GL context has to be current from its construction to its destruction.
 */
#pragma once

// Draws for device tests that come before the engine's own shaders: a full-target quad through two
// small programs made with raw GL.
#include <GLES3/gl3.h>
#include <gtest/gtest.h>

#include <string>

#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Mesh.h"

namespace gltest {

inline GLuint compile(GLenum kind, const char* source) {
    GLuint shader = glCreateShader(kind);
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetShaderInfoLog(shader, sizeof log, nullptr, log);
        // Records the failure without stopping, so the broken shader is still returned and the
        // link check fails as well.
        ADD_FAILURE() << log;
    }
    return shader;
}

inline GLuint program(const char* vertex, const char* fragment) {
    GLuint vs = compile(GL_VERTEX_SHADER, vertex), fs = compile(GL_FRAGMENT_SHADER, fragment);
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    // Attribute bindings take effect at the next link, so they have to come before glLinkProgram.
    glBindAttribLocation(p, 0, "a_position");
    glBindAttribLocation(p, 2, "a_uv");
    glLinkProgram(p);
    // The shaders are still attached, so GL only marks them here and frees them together with the
    // program.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    EXPECT_TRUE(ok);
    return p;
}

// Samples _MainTex (on the given unit) at uv * _Scale; or draws _Color at depth _Depth when `solid`.
class QuadDrawer {
public:
    QuadDrawer()
        : textured_(program(R"(#version 300 es
layout(location = 0) in vec3 a_position;
layout(location = 2) in vec2 a_uv;
uniform float _Scale;
out vec2 v_uv;
void main() { v_uv = a_uv * _Scale; gl_Position = vec4(a_position, 1.0); })",
                            R"(#version 300 es
precision highp float;
uniform sampler2D _MainTex;
in vec2 v_uv;
out vec4 o_color;
void main() { o_color = texture(_MainTex, v_uv); })")),
          solid_(program(R"(#version 300 es
layout(location = 0) in vec3 a_position;
uniform float _Depth;
void main() { gl_Position = vec4(a_position.xy, _Depth, 1.0); })",
                         R"(#version 300 es
precision highp float;
uniform vec4 _Color;
out vec4 o_color;
void main() { o_color = _Color; })")) {
        // Over the whole target, front facing; uv (0, 0) at the bottom-left. Submesh 1 is its
        // upper-left half alone, whose slanted edge runs corner to corner.
        mesh_.setVertices({{-1, -1, 0}, {-1, 1, 0}, {1, 1, 0}, {1, -1, 0}});
        // Coordinates run 0..1 over the target, so a scale of 2 makes the texture lookup run 0..2.
        mesh_.setUV({{0, 0}, {0, 1}, {1, 1}, {1, 0}});
        mesh_.setSubMeshCount(2);
        mesh_.setTriangles({0, 1, 2, 0, 2, 3}, 0);
        // Corners 0, 1 and 2 are lower left, upper left and upper right, so the lower right half
        // of the target stays untouched.
        mesh_.setTriangles({0, 1, 2}, 1);
    }
    ~QuadDrawer() {
        if (auto* device = engine::GraphicsDevice::current()) {
            // GL may give a deleted program's name to a new one, so the device is told to drop
            // these names first. The device may already be gone, hence the null check.
            device->forgetProgram(textured_);
            device->forgetProgram(solid_);
        }
        glDeleteProgram(textured_);
        glDeleteProgram(solid_);
    }

    void textured(engine::GraphicsDevice& device, float uvScale = 1, int unit = 0) {
        // glUniform calls act on the program in use, so the program has to be selected before they
        // are made.
        device.useProgram(textured_);
        glUniform1i(glGetUniformLocation(textured_, "_MainTex"), unit);
        glUniform1f(glGetUniformLocation(textured_, "_Scale"), uvScale);
        draw(device);
    }
    void solid(engine::GraphicsDevice& device, engine::Color c, float depth = 0) {
        device.useProgram(solid_);
        glUniform4f(glGetUniformLocation(solid_, "_Color"), c.r, c.g, c.b, c.a);
        // The value goes straight into clip z with w = 1; under GL's default depth range 0 is
        // stored as 0.5.
        glUniform1f(glGetUniformLocation(solid_, "_Depth"), depth);
        draw(device);
    }

    void triangle(engine::GraphicsDevice& device, engine::Color c) {
        device.useProgram(solid_);
        glUniform4f(glGetUniformLocation(solid_, "_Color"), c.r, c.g, c.b, c.a);
        // Uniform values stay with the program, so without this line the depth of an earlier
        // solid() call would carry over.
        glUniform1f(glGetUniformLocation(solid_, "_Depth"), 0);
        device.drawMesh(mesh_, 1);
    }

private:
    void draw(engine::GraphicsDevice& device) { device.drawMesh(mesh_, 0); }

    GLuint textured_, solid_;
    engine::Mesh mesh_;
};

}  // namespace gltest
