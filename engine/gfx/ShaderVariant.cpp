/*
 * Keeps one program's uniforms and texture units in step with the material, the renderer's
 * overrides, the globals and the frame. The constructor sorts the program's uniforms into
 * samplers, slots and the two object matrices, and notes where each value comes from. On each
 * call, apply makes the program current, runs resolve only if one of its inputs differs from the
 * last one seen, then binds textures and sends the object matrices. Values go through upload,
 * which drops those equal to its shadow copy; that copy holds true only while nothing else sets
 * these uniforms on the program.
 */
#include "engine/gfx/ShaderVariant.h"

#include <GLES3/gl3.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/gfx/BuiltinTextures.h"
#include "engine/gfx/FrameShaderState.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderGlobals.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/gfx/Texture.h"

namespace engine {

namespace {

// The room a kind takes in the shadow copy, and so how many floats upload compares. Samplers and
// unsupported kinds take none.
uint32_t floatsOf(UniformKind kind) {
    switch (kind) {
        case UniformKind::Float:
        case UniformKind::Int:
            return 1;
        case UniformKind::Vec2:
            return 2;
        case UniformKind::Vec3:
            return 3;
        case UniformKind::Vec4:
            return 4;
        case UniformKind::Mat3:
            return 9;
        case UniformKind::Mat4:
            return 16;
        default:
            return 0;
    }
}

// The name must be longer than the tail: a uniform called just "_TexelSize" would leave an empty
// texture name.
bool endsWith(std::string_view s, std::string_view tail) {
    return s.size() > tail.size() && s.ends_with(tail);
}

}  // namespace

ShaderVariant::ShaderVariant(const Shader& shader, int pass, std::unique_ptr<ShaderProgram> program,
                             GraphicsDevice& device)
    : shader_(shader), program_(std::move(program)) {
    (void)pass;
    static const int objectToWorldId = shaderPropertyId("_ObjectToWorld");
    static const int worldToObjectId = shaderPropertyId("_WorldToObject");
    static const struct {
        int id;
        Source source;
    } builtins[] = {
        {shaderPropertyId("_MatrixV"), Source::MatrixV},
        {shaderPropertyId("_MatrixP"), Source::MatrixP},
        {shaderPropertyId("_MatrixVP"), Source::MatrixVP},
        {shaderPropertyId("_WorldSpaceCameraPos"), Source::CameraPos},
        {shaderPropertyId("_Time"), Source::Time},
        {shaderPropertyId("_ScreenParams"), Source::ScreenParams},
    };

    // The glUniform1i calls below act on the program in use, so this one has to be current first.
    device.useProgram(program_->id());
    uint32_t shadowSize = 0;
    // Hands out consecutive places in the shadow copy: a float, a vec3 and a mat4 in turn get 0, 1
    // and 4, and the size ends at 20.
    auto reserve = [&](UniformKind kind) {
        uint32_t at = shadowSize;
        shadowSize += floatsOf(kind);
        return at;
    };
    for (const auto& u : program_->uniforms()) {
        if (u.kind != UniformKind::Sampler2D) continue;
        const ShaderPropertyDecl* decl = shader.findProperty(u.propertyId);
        // The unit is the sampler's index in samplers_. It is written to the program once, because
        // uniforms keep their value; apply later changes only what is bound to that unit.
        int unit = static_cast<int>(samplers_.size());
        if (unit >= GraphicsDevice::maxTextureUnits) continue;
        samplers_.push_back(
            {u.propertyId, u.location, unit,
             builtinTexture(decl && decl->type == ShaderPropertyType::Texture ? decl->texture : "white"),
             nullptr, nullptr, false});
        glUniform1i(u.location, unit);
    }
    for (const auto& u : program_->uniforms()) {
        if (u.kind == UniformKind::Sampler2D || u.kind == UniformKind::Unsupported) continue;
        // The object matrices can change with each draw, so they stay out of slots_ and apply
        // sends them itself. A uniform of this name that is no mat4 gets location -1, which apply
        // skips.
        if (u.propertyId == objectToWorldId) {
            objectToWorld_ = u.location;
            objectToWorldShadow_ = reserve(u.kind);
            if (u.kind != UniformKind::Mat4) objectToWorld_ = -1;
            continue;
        }
        if (u.propertyId == worldToObjectId) {
            worldToObject_ = u.location;
            worldToObjectShadow_ = reserve(u.kind);
            if (u.kind != UniformKind::Mat4) worldToObject_ = -1;
            continue;
        }
        Slot slot{u.propertyId, u.location, u.kind, Source::Property, -1, reserve(u.kind), {}};
        for (const auto& b : builtins)
            if (b.id == u.propertyId) slot.source = b.source;
        if (slot.source == Source::Property && endsWith(u.name, "_TexelSize")) {
            // By the texture's property, whether or not this program samples it.
            slot.source = Source::TexelSize;
            // The suffix is ten characters long, so _MainTex_TexelSize leads to the texture
            // property _MainTex.
            slot.textureId = shaderPropertyId(std::string_view(u.name).substr(0, u.name.size() - 10));
        }
        if (const ShaderPropertyDecl* decl = shader.findProperty(u.propertyId)) {
            slot.fallback = decl->value;
        } else if (endsWith(u.name, "_ST")) {
            // Scale 1 and offset 0 leave texture coordinates as they are when nothing sets the
            // vector.
            slot.fallback = {1, 1, 0, 0};
        }
        slots_.push_back(slot);
    }
    // NaN never equals anything, so the first upload of every uniform happens.
    shadow_.assign(shadowSize, std::numeric_limits<float>::quiet_NaN());
    lastObject_.fill(std::numeric_limits<float>::quiet_NaN());
}

// Needs the program in use, which apply sees to. For a mat3 the value must be laid out as a 4x4
// matrix, whose first three columns start at 0, 4 and 8.
void ShaderVariant::upload(UniformKind kind, int location, uint32_t shadow, const float* value) {
    uint32_t n = floatsOf(kind);
    float mat3[9];
    if (kind == UniformKind::Mat3) {
        // The upper-left 3x3 of a 4x4 value.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r) mat3[c * 3 + r] = value[c * 4 + r];
        value = mat3;
    }
    float* held = shadow_.data() + shadow;
    // Compared by bytes, so 0 and -0 count as different, at the cost of one more call. The shadow
    // keeps the float even for an int: going from 2.2 to 2.7 sends 2 again.
    if (std::memcmp(held, value, n * sizeof(float)) == 0) return;
    std::memcpy(held, value, n * sizeof(float));
    switch (kind) {
        case UniformKind::Float:
            glUniform1f(location, value[0]);
            break;
        case UniformKind::Vec2:
            glUniform2fv(location, 1, value);
            break;
        case UniformKind::Vec3:
            glUniform3fv(location, 1, value);
            break;
        case UniformKind::Vec4:
            glUniform4fv(location, 1, value);
            break;
        case UniformKind::Int:
            // Rounds down where a plain cast would cut towards zero: -0.5 becomes -1, not 0.
            glUniform1i(location, static_cast<int>(std::floor(value[0])));
            break;
        case UniformKind::Mat3:
            glUniformMatrix3fv(location, 1, GL_FALSE, value);
            break;
        case UniformKind::Mat4:
            glUniformMatrix4fv(location, 1, GL_FALSE, value);
            break;
        default:
            break;
    }
}

// Works out each sampler's texture and each slot's value anew; for properties the order is
// overrides, material, globals, then the fallback. The texture pointers stay in samplers_ for
// later draws without owning anything, so apply has to come back here before binding once a block
// has changed.
void ShaderVariant::resolve(const FrameShaderState& frame, const Material* material,
                            const ShaderPropertyBlock* overrides) {
    const ShaderPropertyBlock* materials = material ? &material->properties() : nullptr;
    const ShaderPropertyBlock& globals = ShaderGlobals::instance().properties();
    // The renderer's value, else the material's: both stand before the globals.
    struct Own {
        const ShaderPropertyBlock* first;
        const ShaderPropertyBlock* second;
        const ShaderPropertyBlock::Value* find(int id) const {
            const ShaderPropertyBlock::Value* v = first ? first->find(id) : nullptr;
            return v ? v : second ? second->find(id) : nullptr;
        }
        // Unlike in find, an override that holds no texture does not hide the material's. The
        // second block's value may lack a texture too, so callers test it again before they turn
        // to the globals.
        const ShaderPropertyBlock::Value* findTexture(int id) const {
            const ShaderPropertyBlock::Value* v = first ? first->find(id) : nullptr;
            if (v && v->texture) return v;
            return second ? second->find(id) : nullptr;
        }
    } own_{overrides, materials};
    const Own* own = &own_;

    for (auto& s : samplers_) {
        const ShaderPropertyBlock::Value* v = own->findTexture(s.propertyId);
        if (!v || !v->texture) v = globals.find(s.propertyId);
        // Starts from the fallback, which a texture found above may replace. Image and target are
        // never both set, and apply chooses the bind call by that.
        s.image = s.fallback.get();
        s.target = nullptr;
        s.depth = false;
        // A depth asked of a target without a depth texture samples as the default instead.
        if (v && v->texture.renderTexture &&
            (!v->texture.depth || v->texture.renderTexture->descriptor().depthTexture)) {
            s.image = nullptr;
            s.target = v->texture.renderTexture.get();
            s.depth = v->texture.depth;
        } else if (v && v->texture.texture) {
            s.image = v->texture.texture.get();
        }
    }
    for (const auto& s : slots_) {
        float value[16];
        const float* source = nullptr;
        switch (s.source) {
            case Source::Property: {
                const ShaderPropertyBlock::Value* v = own->find(s.propertyId);
                if (!v) v = globals.find(s.propertyId);
                source = v ? v->numbers.data() : s.fallback.data();
                break;
            }
            case Source::TexelSize: {
                const ShaderPropertyBlock::Value* v = own->findTexture(s.textureId);
                if (!v || !v->texture) v = globals.find(s.textureId);
                int w = 0, h = 0;
                if (v && v->texture) {
                    w = v->texture.width();
                    h = v->texture.height();
                } else {
                    const ShaderPropertyDecl* decl = shader_.findProperty(s.textureId);
                    auto t = builtinTexture(decl ? decl->texture : "white");
                    w = t->width();
                    h = t->height();
                }
                // For a texture 256 wide and 128 high this gives 1/256, 1/128, 256, 128.
                value[0] = 1.0f / static_cast<float>(w), value[1] = 1.0f / static_cast<float>(h);
                value[2] = static_cast<float>(w), value[3] = static_cast<float>(h);
                source = value;
                break;
            }
            case Source::MatrixV:
                source = frame.view().data();
                break;
            case Source::MatrixP:
                source = frame.projection().data();
                break;
            case Source::MatrixVP:
                source = frame.viewProjection().data();
                break;
            case Source::CameraPos: {
                // This Vec4 ends with the case, so its parts are copied to value, which lives
                // until the upload below.
                Vec4 p = frame.cameraPosition();
                value[0] = p.x, value[1] = p.y, value[2] = p.z, value[3] = p.w;
                source = value;
                break;
            }
            case Source::Time: {
                Vec4 t = frame.time();
                value[0] = t.x, value[1] = t.y, value[2] = t.z, value[3] = t.w;
                source = value;
                break;
            }
            case Source::ScreenParams: {
                Vec4 p = frame.screenParams();
                value[0] = p.x, value[1] = p.y, value[2] = p.z, value[3] = p.w;
                source = value;
                break;
            }
        }
        // When one property changed, all slots still pass through here, but only uniforms whose
        // bytes differ reach GL.
        upload(s.kind, s.location, s.shadow, source);
    }
}

// Draws in a row that share material, overrides, globals and frame resolve at most once: for 100
// such objects, the other 99 calls only bind textures and compare the object matrix.
void ShaderVariant::apply(GraphicsDevice& device, const Material* material, const Matrix4x4& objectToWorld,
                          const ShaderPropertyBlock* overrides) {
    device.useProgram(program_->id());
    uint64_t serial = material ? material->serial() : 0;
    uint64_t version = material ? material->properties().version() : 0;
    uint64_t global = ShaderGlobals::instance().properties().version();
    const FrameShaderState& frameState = device.frameShaderState();
    uint64_t frame = frameState.version();
    uint64_t overridesVersion = overrides ? overrides->version() : 0;
    // Overrides are compared by address and by version, since the same block may be refilled
    // between draws or another one passed in its place.
    if (serial != materialSerial_ || version != materialVersion_ || global != globalVersion_ ||
        frame != frameVersion_ || overrides != overrides_ || overridesVersion != overridesVersion_) {
        resolve(frameState, material, overrides);
        overrides_ = overrides;
        overridesVersion_ = overridesVersion;
        materialSerial_ = serial;
        materialVersion_ = version;
        globalVersion_ = global;
        frameVersion_ = frame;
    }
    // Done on every call, even without a resolve: texture bindings belong to the GL context and
    // not to the program, so another variant may have put its own textures on these units.
    for (const auto& s : samplers_) {
        if (s.image)
            device.bindTexture(s.unit, *s.image);
        else if (s.depth)
            device.bindDepthTexture(s.unit, *s.target);
        else
            device.bindTexture(s.unit, *s.target);
    }
    // Tracked apart from the versions above, because the matrix may change from object to object
    // while the rest stays the same.
    if (lastObject_ != objectToWorld.m) {
        lastObject_ = objectToWorld.m;
        if (objectToWorld_ >= 0)
            upload(UniformKind::Mat4, objectToWorld_, objectToWorldShadow_, objectToWorld.data());
        // Inverting costs more than comparing: only when the matrix is new to this program.
        if (worldToObject_ >= 0)
            upload(UniformKind::Mat4, worldToObject_, worldToObjectShadow_, objectToWorld.inverse().data());
    }
}

}  // namespace engine
