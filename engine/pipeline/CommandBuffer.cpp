/*
 * Records rendering work as a list of commands and keeps used buffers for reuse. A recording
 * method appends a command through add() and fills just the fields its op needs; the rest keep
 * their defaults. Keyword and sample names share one string, of which a command holds only a
 * range, so commands and text are cleared together. The pool owns its buffers in all_ and lists
 * the idle ones in free_, where get() takes from and release() puts back.
 */
#include "engine/pipeline/CommandBuffer.h"

#include <algorithm>
#include <cstring>
#include <memory>

#include "engine/core/Engine.h"
#include "engine/gfx/Shader.h"

namespace engine {

namespace {
using Op = RenderCommand::Op;
}

// The reference holds only until the next add(), since growing the vector can move the commands.
RenderCommand& CommandBuffer::add(Op op) {
    RenderCommand& c = commands_.emplace_back();
    c.op = op;
    return c;
}

// Stores an offset instead of a pointer because text_ may reallocate as it grows. Recording "Blur"
// and then "Bloom" in an empty buffer gives begin 0, size 4 and begin 4, size 5.
void CommandBuffer::setText(RenderCommand& c, std::string_view text) {
    c.textBegin = static_cast<uint32_t>(text_.size());
    c.textSize = static_cast<uint32_t>(text.size());
    text_.append(text);
}

void CommandBuffer::setRenderTarget(const RenderTargetIdentifier& target) {
    add(Op::SetRenderTarget).destination = target;
}

void CommandBuffer::clearRenderTarget(bool clearDepth, bool clearColor, Color color) {
    RenderCommand& c = add(Op::Clear);
    c.clearDepth = clearDepth;
    c.clearColor = clearColor;
    c.numbers[0] = color.r;
    c.numbers[1] = color.g;
    c.numbers[2] = color.b;
    c.numbers[3] = color.a;
}

void CommandBuffer::blit(const RenderTargetIdentifier& source, const RenderTargetIdentifier& destination,
                         Material* material, int pass) {
    RenderCommand& c = add(Op::Blit);
    c.source = source;
    c.destination = destination;
    // Only the pointer is kept, so values set on the material after this call show through the
    // command.
    c.material = material;
    c.pass = pass;
}

void CommandBuffer::drawMesh(const Mesh& mesh, const Matrix4x4& matrix, Material* material, int submesh,
                             int pass) {
    RenderCommand& c = add(Op::DrawMesh);
    c.mesh = &mesh;
    c.material = material;
    c.submesh = submesh;
    c.pass = pass;
    std::memcpy(c.numbers, matrix.m.data(), sizeof c.numbers);
}

void CommandBuffer::drawRenderers(int layerMask, Material* overrideMaterial, int pass) {
    RenderCommand& c = add(Op::DrawRenderers);
    c.layerMask = layerMask;
    c.material = overrideMaterial;
    c.pass = pass;
}

void CommandBuffer::getTemporaryRT(int propertyId, const RenderTextureDescriptor& descriptor,
                                   FilterMode filter) {
    RenderCommand& c = add(Op::GetTemporary);
    c.id = propertyId;
    c.descriptor = descriptor;
    // The filter argument wins over the descriptor's own: a Bilinear descriptor passed without a
    // filter is recorded as Point.
    c.descriptor.filterMode = filter;
}

void CommandBuffer::getTemporaryRT(int propertyId, int width, int height, int depthBits, FilterMode filter,
                                   RenderTextureFormat format) {
    RenderTextureDescriptor d;
    d.width = width;
    d.height = height;
    d.depthBufferBits = depthBits;
    d.colorFormat = format;
    getTemporaryRT(propertyId, d, filter);
}

void CommandBuffer::releaseTemporaryRT(int propertyId) {
    add(Op::ReleaseTemporary).id = propertyId;
}

void CommandBuffer::setGlobalFloat(int id, float value) {
    RenderCommand& c = add(Op::SetGlobalFloat);
    c.id = id;
    c.numbers[0] = value;
}

void CommandBuffer::setGlobalInt(int id, int value) {
    RenderCommand& c = add(Op::SetGlobalInt);
    c.id = id;
    c.numbers[0] = static_cast<float>(value);
}

void CommandBuffer::setGlobalVector(int id, Vec4 value) {
    RenderCommand& c = add(Op::SetGlobalVector);
    c.id = id;
    c.numbers[0] = value.x;
    c.numbers[1] = value.y;
    c.numbers[2] = value.z;
    c.numbers[3] = value.w;
}

void CommandBuffer::setGlobalMatrix(int id, const Matrix4x4& value) {
    RenderCommand& c = add(Op::SetGlobalMatrix);
    c.id = id;
    std::memcpy(c.numbers, value.m.data(), sizeof c.numbers);
}

void CommandBuffer::setGlobalTexture(int id, const RenderTargetIdentifier& texture) {
    RenderCommand& c = add(Op::SetGlobalTexture);
    c.id = id;
    c.source = texture;
}

void CommandBuffer::enableShaderKeyword(std::string_view keyword) {
    RenderCommand& c = add(Op::EnableKeyword);
    setText(c, keyword);
}

void CommandBuffer::disableShaderKeyword(std::string_view keyword) {
    RenderCommand& c = add(Op::DisableKeyword);
    setText(c, keyword);
}

void CommandBuffer::beginSample(std::string_view name) {
    setText(add(Op::BeginSample), name);
}
void CommandBuffer::endSample(std::string_view name) {
    setText(add(Op::EndSample), name);
}

void CommandBuffer::clear() {
    commands_.clear();
    text_.clear();
}

CommandBufferPool& CommandBufferPool::current() {
    return Engine::current().services().get<CommandBufferPool>();
}

CommandBuffer* CommandBufferPool::get(std::string_view name) {
    CommandBuffer* buffer;
    if (free_.empty()) {
        all_.push_back(std::make_unique<CommandBuffer>());
        buffer = all_.back().get();
        // Room for every buffer is set aside here, so the push_back in release() has no need to
        // allocate. That matters because release() also runs in PooledCommandBuffer's destructor,
        // where an escaping exception would end the program.
        free_.reserve(all_.size());
    } else {
        buffer = free_.back();
        free_.pop_back();
    }
    buffer->clear();
    buffer->setName(name);
    ++inUse_;
    return buffer;
}

void CommandBufferPool::release(CommandBuffer* buffer) {
    // A second release of an idle buffer stops here. Listing it twice would hand it to two users
    // and count inUse_ down twice.
    if (!buffer || std::find(free_.begin(), free_.end(), buffer) != free_.end()) return;
    // Compares addresses only, so a buffer of another pool is neither cleared nor listed.
    bool ours = std::any_of(all_.begin(), all_.end(), [buffer](const auto& b) { return b.get() == buffer; });
    if (!ours) return;
    buffer->clear();  // lets go of the textures its commands named
    free_.push_back(buffer);
    --inUse_;
}

}  // namespace engine
