#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"
#include "engine/core/Matrix4x4.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/pipeline/RenderTargetIdentifier.h"

namespace engine {

class Material;
class Mesh;

// A profiling marker: its name shows in frame captures around the commands it encloses.
class ProfilingSampler {
public:
    explicit ProfilingSampler(std::string name) : name_(std::move(name)) {}
    const std::string& name() const { return name_; }

private:
    std::string name_;
};

// One recorded command. Numbers hold a float, an int, a vector (4) or a matrix (16).
struct RenderCommand {
    enum class Op {
        SetRenderTarget,
        Clear,
        Blit,
        DrawMesh,
        DrawRenderers,
        GetTemporary,
        ReleaseTemporary,
        SetGlobalFloat,
        SetGlobalInt,
        SetGlobalVector,
        SetGlobalMatrix,
        SetGlobalTexture,
        EnableKeyword,
        DisableKeyword,
        BeginSample,
        EndSample,
    };
    Op op = Op::Clear;
    int id = -1;  // property or keyword id
    RenderTargetIdentifier source;
    RenderTargetIdentifier destination;
    Material* material = nullptr;
    int pass = -1;
    const Mesh* mesh = nullptr;
    int submesh = 0;
    int layerMask = -1;
    bool clearColor = false;
    bool clearDepth = false;
    RenderTextureDescriptor descriptor;
    float numbers[16] = {};
    uint32_t textBegin = 0, textSize = 0;  // a sample's name in the buffer's text
};

// A list of commands recorded now and run when a render context executes the buffer: recording
// never touches the device, so a buffer says what a pass wants without drawing. Materials,
// meshes and named samplers must live until the buffer is executed. Main thread.
class CommandBuffer {
public:
    explicit CommandBuffer(std::string name = {}) : name_(std::move(name)) {}

    const std::string& name() const { return name_; }
    void setName(std::string_view name) { name_.assign(name); }

    void setRenderTarget(const RenderTargetIdentifier& target);
    void clearRenderTarget(bool clearDepth, bool clearColor, Color color);
    // Draws `material`'s pass (every pass in order when pass < 0) over `destination` with
    // `source` as _MainTex; without a material a plain copy, scaled by the source's filter mode
    // when the sizes differ.
    void blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
              Material* material = nullptr, int pass = -1);
    void drawMesh(const Mesh& mesh, const Matrix4x4& matrix, Material* material, int submesh = 0,
                  int pass = -1);
    // The renderers the camera sees whose layer is in `layerMask`, each with `overrideMaterial`
    // (null: their own materials).
    void drawRenderers(int layerMask, Material* overrideMaterial = nullptr, int pass = -1);

    // A temporary by shader-property id, bound as the global texture of that name while it lives.
    void getTemporaryRT(int propertyId, const RenderTextureDescriptor& descriptor,
                        FilterMode filter = FilterMode::Point);
    void getTemporaryRT(int propertyId, int width, int height, int depthBits = 0,
                        FilterMode filter = FilterMode::Point,
                        RenderTextureFormat format = RenderTextureFormat::ARGB32);
    void releaseTemporaryRT(int propertyId);

    void setGlobalFloat(int id, float value);
    void setGlobalInt(int id, int value);
    void setGlobalVector(int id, Vec4 value);
    void setGlobalMatrix(int id, const Matrix4x4& value);
    void setGlobalTexture(int id, const RenderTargetIdentifier& texture);
    void enableShaderKeyword(std::string_view keyword);
    void disableShaderKeyword(std::string_view keyword);

    void beginSample(std::string_view name);
    void endSample(std::string_view name);
    void beginSample(const ProfilingSampler& sampler) { beginSample(sampler.name()); }
    void endSample(const ProfilingSampler& sampler) { endSample(sampler.name()); }

    // Forgets the commands; keeps the name and the memory.
    void clear();
    const std::vector<RenderCommand>& commands() const { return commands_; }
    std::string_view text(const RenderCommand& c) const {
        return std::string_view(text_).substr(c.textBegin, c.textSize);
    }

private:
    RenderCommand& add(RenderCommand::Op op);
    void setText(RenderCommand& c, std::string_view text);

    std::string name_;
    std::vector<RenderCommand> commands_;
    std::string text_;
};

// Opens a sampler's scope on a buffer and closes it when it goes.
class ProfilingScope {
public:
    ProfilingScope(CommandBuffer& cmd, const ProfilingSampler& sampler) : cmd_(cmd), sampler_(sampler) {
        cmd_.beginSample(sampler_);
    }
    ~ProfilingScope() { cmd_.endSample(sampler_); }
    ProfilingScope(const ProfilingScope&) = delete;
    ProfilingScope& operator=(const ProfilingScope&) = delete;

private:
    CommandBuffer& cmd_;
    const ProfilingSampler& sampler_;
};

// Command buffers for reuse: get() hands out a cleared buffer (named, or unnamed), release()
// takes it back. Buffers and their memory are reused, so steady frames allocate nothing. One pool
// an engine (its services). Main thread.
class CommandBufferPool {
public:
    // The pool of the current engine; std::logic_error when there is no engine.
    static CommandBufferPool& current();

    CommandBuffer* get(std::string_view name = {});
    // Null is ignored; a buffer the pool did not hand out is ignored too.
    void release(CommandBuffer* buffer);
    size_t inUseCount() const { return inUse_; }

private:
    std::vector<std::unique_ptr<CommandBuffer>> all_;
    std::vector<CommandBuffer*> free_;
    size_t inUse_ = 0;
};

// A buffer from the pool (the current engine's unless given) for one scope, returned when the
// scope ends however it ends.
class PooledCommandBuffer {
public:
    explicit PooledCommandBuffer(std::string_view name = {})
        : PooledCommandBuffer(CommandBufferPool::current(), name) {}
    PooledCommandBuffer(CommandBufferPool& pool, std::string_view name)
        : pool_(pool), buffer_(pool.get(name)) {}
    ~PooledCommandBuffer() { pool_.release(buffer_); }
    PooledCommandBuffer(const PooledCommandBuffer&) = delete;
    PooledCommandBuffer& operator=(const PooledCommandBuffer&) = delete;
    CommandBuffer& operator*() const { return *buffer_; }
    CommandBuffer* operator->() const { return buffer_; }

private:
    CommandBufferPool& pool_;
    CommandBuffer* buffer_;
};

}  // namespace engine
