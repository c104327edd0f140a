/*
 * Executes command buffers against the frame of the camera being drawn and owns the temporary
 * textures they ask for. Targets are looked up as each command runs, so a temporary must be
 * obtained before a command that uses it. Temporaries outlast the buffer and the stage that made
 * them, until a release command or endCamera returns them to the device's pool. When a capture is
 * set, it is told of each command before that command runs.
 */
#include "engine/pipeline/ScriptableRenderContext.h"

#include <algorithm>

#include "engine/core/Engine.h"
#include "engine/core/Log.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SceneCulling.h"
#include "engine/gfx/Shader.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/pipeline/CommandBuffer.h"
#include "engine/pipeline/FrameCapture.h"

namespace engine {

namespace {
using Op = RenderCommand::Op;
}

ScriptableRenderContext::~ScriptableRenderContext() {
    endCamera();
}

// Called before every stage of a camera, so it replaces the frame and keeps the temporaries
// obtained in earlier stages.
void ScriptableRenderContext::beginCamera(CameraFrame* frame) {
    frame_ = frame;
    temporaries_.reserve(16);
}

void ScriptableRenderContext::endCamera() {
    // Returns what the passes did not release themselves; the false tells the capture that no
    // command did it. The loop ends because releaseTemporary erases the entry.
    while (!temporaries_.empty()) {
        const int id = temporaries_.back().first;
        if (capture_) capture_->temporaryReturned(id, false);
        releaseTemporary(id);
    }
    frame_ = nullptr;
}

RenderTexture* ScriptableRenderContext::temporary(int propertyId) const {
    for (const auto& [id, texture] : temporaries_) {
        if (id == propertyId) return texture.get();
    }
    return nullptr;
}

// Gives null for the camera target outside a frame and for a temporary that is not held.
RenderTexturePtr ScriptableRenderContext::resolveShared(const RenderTargetIdentifier& id) const {
    switch (id.kind()) {
        case RenderTargetIdentifier::Kind::CameraTarget:
            return frame_ ? frame_->color : nullptr;
        case RenderTargetIdentifier::Kind::Texture:
            return id.texture();
        case RenderTargetIdentifier::Kind::Temporary:
            for (const auto& [held, texture] : temporaries_) {
                if (held == id.propertyId()) return texture;
            }
            break;
    }
    return nullptr;
}

RenderTexture* ScriptableRenderContext::resolve(const RenderTargetIdentifier& id) const {
    return resolveShared(id).get();
}

void ScriptableRenderContext::releaseTemporary(int id) {
    auto it =
        std::find_if(temporaries_.begin(), temporaries_.end(), [id](const auto& t) { return t.first == id; });
    // Releasing an id that is not held does nothing, so a second release has no effect.
    if (it == temporaries_.end()) return;
    if (device_) device_->temporaries().release(it->second);
    // Unbinds the global so that shaders no longer reach a texture the pool may hand out again.
    Shader::setGlobalTexture(id, nullptr);
    temporaries_.erase(it);
}

void ScriptableRenderContext::ExecuteCommandBuffer(CommandBuffer& buffer) {
    if (capture_) capture_->beginBuffer(buffer);
    for (const RenderCommand& c : buffer.commands()) {
        if (capture_) capture_->command(buffer, c);
        run(buffer, c);
    }
}

void ScriptableRenderContext::run(const CommandBuffer& buffer, const RenderCommand& c) {
    // Without a device only the global state changes: nothing is drawn and no texture is made.
    if (!device_) {
        // Global numbers and keywords still go through. GetTemporary must stay in this list,
        // because its case below uses device_ without a test when it fills an empty slot.
        switch (c.op) {
            case Op::SetRenderTarget:
            case Op::Clear:
            case Op::Blit:
            case Op::DrawMesh:
            case Op::DrawRenderers:
            case Op::GetTemporary:
            case Op::ReleaseTemporary:
            case Op::SetGlobalTexture:
                return;
            default:
                break;
        }
    }
    // Only an unheld temporary counts as missing. It is logged and its command skipped, while the
    // rest of the buffer still runs.
    auto missing = [&](const RenderTargetIdentifier& id) {
        if (id.kind() != RenderTargetIdentifier::Kind::Temporary) return false;
        if (resolveShared(id)) return false;
        Engine::current().log().error("command buffer \"" + buffer.name() + "\": no temporary \"" +
                                      shaderPropertyName(id.propertyId()) + "\"");
        return true;
    };
    switch (c.op) {
        case Op::SetRenderTarget:
            if (device_ && !missing(c.destination)) device_->setRenderTarget(resolve(c.destination));
            break;
        case Op::Clear:
            if (device_)
                device_->clear(c.clearColor, c.clearDepth,
                               {c.numbers[0], c.numbers[1], c.numbers[2], c.numbers[3]});
            break;
        case Op::Blit: {
            if (missing(c.source) || missing(c.destination)) break;
            RenderTexturePtr source = resolveShared(c.source);
            Graphics::blit(ShaderTexture(source), resolve(c.destination), c.material, c.pass);
            break;
        }
        case Op::DrawMesh: {
            Matrix4x4 m;
            std::copy(std::begin(c.numbers), std::end(c.numbers), m.m.begin());
            Graphics::drawMesh(*c.mesh, m, c.material, c.submesh, c.pass);
            break;
        }
        case Op::DrawRenderers:
            if (!frame_ || !frame_->seen) break;
            for (const VisibleRenderer* v : *frame_->seen) {
                // The mask has one bit per layer: a mask of 8 draws layer 3 alone.
                if (!(c.layerMask & (1 << v->layer)) || !v->renderer || !v->renderer->alive()) continue;
                const Renderer& r = *v->renderer;
                const auto& materials = r.materials();
                for (int s = 0; s < r.submeshCount(); ++s) {
                    Material* m = c.material;
                    if (!m && !materials.empty())
                        m = materials[std::min(static_cast<size_t>(s), materials.size() - 1)].get();
                    r.drawSubmesh(v->localToWorld, m, s);
                }
            }
            break;
        case Op::GetTemporary: {
            // Finds the slot for this id or appends an empty one. The reference stays valid
            // because nothing else is added to temporaries_ within this case.
            RenderTexturePtr& slot = [&]() -> RenderTexturePtr& {
                for (auto& t : temporaries_) {
                    if (t.first == c.id) return t.second;
                }
                return temporaries_.emplace_back(c.id, nullptr).second;
            }();
            // The same name again keeps its texture when nothing changed, else takes a new one.
            if (slot && !(slot->descriptor() == c.descriptor)) {
                if (device_) device_->temporaries().release(slot);
                slot.reset();
            }
            if (!slot) slot = device_->temporaries().get(c.descriptor);
            // Published on every request, even for a kept texture, since a SetGlobalTexture
            // command may have changed the global meanwhile.
            Shader::setGlobalTexture(c.id, ShaderTexture(slot));
            if (capture_) capture_->temporary(c.id, *slot);
            break;
        }
        case Op::ReleaseTemporary:
            // The capture is told first, while the entry can still be found; an id that is not
            // held is not reported.
            if (capture_ && temporary(c.id)) capture_->temporaryReturned(c.id, true);
            releaseTemporary(c.id);
            break;
        case Op::SetGlobalFloat:
            Shader::setGlobalFloat(c.id, c.numbers[0]);
            break;
        case Op::SetGlobalInt:
            Shader::setGlobalInt(c.id, static_cast<int>(c.numbers[0]));
            break;
        case Op::SetGlobalVector:
            Shader::setGlobalVector(c.id, {c.numbers[0], c.numbers[1], c.numbers[2], c.numbers[3]});
            break;
        case Op::SetGlobalMatrix: {
            Matrix4x4 m;
            std::copy(std::begin(c.numbers), std::end(c.numbers), m.m.begin());
            Shader::setGlobalMatrix(c.id, m);
            break;
        }
        case Op::SetGlobalTexture:
            if (!missing(c.source)) Shader::setGlobalTexture(c.id, ShaderTexture(resolveShared(c.source)));
            break;
        case Op::EnableKeyword:
            Shader::enableKeyword(buffer.text(c));
            break;
        case Op::DisableKeyword:
            Shader::disableKeyword(buffer.text(c));
            break;
        // Sample markers do nothing here; a capture has already received them in
        // ExecuteCommandBuffer.
        case Op::BeginSample:
        case Op::EndSample:
            break;
    }
}

}  // namespace engine
