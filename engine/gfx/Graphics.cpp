/*
 * Draws meshes, instanced meshes, streamed quads and whole-target copies on the current device,
 * and draws nothing when there is none. Apart from instancing and the direct copy in blit(), every
 * call goes through drawPasses(), which picks a variant for each pass, sets its render state,
 * applies it and then runs the caller's draw callback. A pass without a variant is drawn with the
 * library's error shader, so the mistake shows on screen. Instancing reports failure instead,
 * before it has drawn anything.
 */
#include "engine/gfx/Graphics.h"

#include <algorithm>
#include <vector>

#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/ShaderLibrary.h"
#include "engine/gfx/ShaderVariant.h"

namespace engine {

namespace {

// Running totals that nothing here sets back to zero; a caller that wants the count for one frame
// has to subtract two readings.
Graphics::Counters counters;

// One triangle that covers the target: clip-space positions with uvs that are 0..1 on screen.
const Mesh& fullScreenTriangle() {
    // Positions run from -1 to 3 while uvs run from 0 to 2, so at the right edge, x = 1, u is
    // exactly 1. The part beyond the target is clipped away.
    static const std::shared_ptr<Mesh> mesh = [] {
        auto m = std::make_shared<Mesh>("full-screen triangle");
        m->setVertices({{-1, -1, 0}, {3, -1, 0}, {-1, 3, 0}});
        m->setUV({{0, 0}, {2, 0}, {0, 2}});
        m->setTriangles({0, 2, 1});  // clockwise on screen: a front face
        return m;
    }();
    return *mesh;
}

// The variant a material's pass draws with, or the error shader's when there is none.
ShaderVariant* variantFor(Material* material, int pass, const RenderState*& state) {
    // The state and the variant are taken from the same shader, so the error shader is drawn with
    // its own state and not with that of the pass it replaces.
    if (material && material->shader()) {
        Shader& shader = *material->shader();
        if (ShaderVariant* v = shader.variant(pass, material->variantIndex())) {
            state = &shader.source().passes[static_cast<size_t>(pass)].state;
            return v;
        }
    }
    ++counters.errorDraws;
    Shader& error = *ShaderLibrary::current().errorShader();
    state = &error.source().passes[0].state;
    return error.variant(0, 0);
}

// A negative pass draws all passes in order, any other just that one: with three passes, -1 runs 0
// to 2 and 1 runs only 1. The state is set and the variant applied before each draw() because the
// callback only issues geometry.
template <class Draw>
void drawPasses(GraphicsDevice& device, Material* material, int pass, const Matrix4x4& objectToWorld,
                Draw&& draw, const ShaderPropertyBlock* overrides = nullptr) {
    // A missing material or shader counts as one pass, so the error shader is drawn once.
    int passes = material && material->shader() ? material->shader()->passCount() : 1;
    int first = pass < 0 ? 0 : pass, last = pass < 0 ? passes - 1 : pass;
    // A pass past the end, such as 3 of 3, draws nothing and does not count as an error.
    if (first >= passes) return;
    for (int p = first; p <= last; ++p) {
        const RenderState* state = nullptr;
        ShaderVariant* variant = variantFor(material, p, state);
        if (!variant) return;
        device.setRenderState(*state);
        variant->apply(device, material, objectToWorld, overrides);
        draw();
        ++counters.draws;
    }
}

}  // namespace

void Graphics::drawMesh(const Mesh& mesh, const Matrix4x4& matrix, Material* material, int submesh, int pass,
                        const ShaderPropertyBlock* overrides) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device) return;
    drawPasses(
        *device, material, pass, matrix, [&] { device->drawMesh(mesh, submesh); }, overrides);
}

// Returns false with nothing drawn when there is no device or shader, or when a pass has no
// instanced variant, so a caller can draw the instances another way without doubling some passes.
bool Graphics::drawMeshInstanced(const Mesh& mesh, const Matrix4x4* matrices, size_t count,
                                 Material* material, int submesh) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device || !material || !material->shader()) return false;
    Shader& shader = *material->shader();
    const uint32_t variantIndex = material->variantIndex();
    for (int p = 0; p < shader.passCount(); ++p)
        if (!shader.instancedVariant(p, variantIndex)) return false;
    // Being shared by all calls, it must not be used by two at once.
    static std::vector<float> packed;  // kept: steady frames allocate nothing
    for (int p = 0; p < shader.passCount(); ++p) {
        ShaderVariant& variant = *shader.instancedVariant(p, variantIndex);
        const int perInstance = variant.readsWorldToObject() ? 2 : 1;
        // A matrix is 16 floats: 100 instances take 1600, or 3200 when each matrix is followed by
        // its inverse. The layout is rebuilt per pass because passes may differ in whether they
        // read the inverse.
        packed.resize(count * 16 * static_cast<size_t>(perInstance));
        float* out = packed.data();
        for (size_t i = 0; i < count; ++i) {
            out = std::copy(matrices[i].m.begin(), matrices[i].m.end(), out);
            if (perInstance == 2) {
                const Matrix4x4 inverse = matrices[i].inverse();
                out = std::copy(inverse.m.begin(), inverse.m.end(), out);
            }
        }
        device->setRenderState(shader.source().passes[static_cast<size_t>(p)].state);
        // The object matrix is the identity here, as the real ones go to the draw as per-instance
        // data.
        variant.apply(*device, material, Matrix4x4::identity());
        device->drawMeshInstanced(mesh, submesh, packed.data(), count, perInstance);
        ++engine::counters.draws;
    }
    return true;
}

void Graphics::drawQuads(const QuadVertex* vertices, size_t quads, Material* material,
                         const ShaderPropertyBlock* overrides) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device || quads == 0) return;
    drawQuads(device->writeQuads(vertices, quads), material, overrides);
}

void Graphics::drawQuads(const StreamedQuads& quads, Material* material,
                         const ShaderPropertyBlock* overrides) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device || quads.count == 0) return;
    drawPasses(
        *device, material, -1, Matrix4x4::identity(), [&] { device->drawQuads(quads); }, overrides);
}

const Graphics::Counters& Graphics::counters() {
    // Qualified because inside this class the plain name means the member function.
    return engine::counters;
}

// With no material, a colour render texture is copied by the device directly; anything else is
// drawn as a full-screen triangle, using the built-in copy shader if the caller gave no material.
void Graphics::blit(const ShaderTexture& source, RenderTexture* destination, Material* material, int pass) {
    GraphicsDevice* device = GraphicsDevice::current();
    if (!device) return;
    static const int mainTex = shaderPropertyId("_MainTex");
    if (!material && source.renderTexture && !source.depth) {
        FilterMode filter = source.renderTexture->filterMode() == FilterMode::Point ? FilterMode::Point
                                                                                    : FilterMode::Bilinear;
        device->copy(source.renderTexture.get(), destination, filter);
        // Leaves the destination bound, as the drawing path below does, so callers see the same
        // target either way.
        device->setRenderTarget(destination);
        return;
    }
    static std::shared_ptr<Material> copyMaterial = std::make_shared<Material>(nullptr);
    static uint64_t copyLibrary = 0;  // the serial of the library its shader came from
    bool copying = !material;
    if (copying) {
        ShaderLibrary& library = ShaderLibrary::current();
        // A lookup that found no shader is tried again on the next such blit, and a new library
        // replaces the shader of the old one.
        if (!copyMaterial->shader() || copyLibrary != library.serial()) {
            copyMaterial->setShader(library.find("Hidden/BlitCopy"));
            copyLibrary = library.serial();
        }
        material = copyMaterial.get();
    }
    device->setRenderTarget(destination);
    // A caller's material keeps the source as its _MainTex afterwards. An empty source leaves the
    // texture it already had.
    if (source) material->setTexture(mainTex, source);
    drawPasses(*device, material, pass, Matrix4x4::identity(),
               [&] { device->drawMesh(fullScreenTriangle()); });
    // The engine's own material must not keep a caller's texture alive.
    if (copying) copyMaterial->setTexture(mainTex, nullptr);
}

}  // namespace engine
