/*
 * Builds a JSON record of one frame as the pipeline reports what it does. begin() creates the
 * document, beginCamera() appends a camera, and later calls write into the last camera, with
 * commands going to its last buffer, so calls must come in the order things happen. currentPass_
 * carries the running pass's name into the buffers and temporaries reported after it. finish()
 * hands the document over and turns capturing off. Between captures doc_ is null, so the reporting
 * methods test capturing_ before they touch it.
 */
#include "engine/pipeline/FrameCapture.h"

#include <nlohmann/json.hpp>

#include "engine/gfx/Material.h"
#include "engine/gfx/ShaderIds.h"
#include "engine/pipeline/CommandBuffer.h"
#include "engine/pipeline/ScriptableRenderPass.h"

namespace engine {

namespace {

using json = nlohmann::ordered_json;
using Op = RenderCommand::Op;

// The switch has no default, so a compiler that warns about unhandled enumerators points here when
// an Op is added without a name.
const char* opName(Op op) {
    switch (op) {
        case Op::SetRenderTarget:
            return "setRenderTarget";
        case Op::Clear:
            return "clear";
        case Op::Blit:
            return "blit";
        case Op::DrawMesh:
            return "drawMesh";
        case Op::DrawRenderers:
            return "drawRenderers";
        case Op::GetTemporary:
            return "getTemporary";
        case Op::ReleaseTemporary:
            return "releaseTemporary";
        case Op::SetGlobalFloat:
            return "setGlobalFloat";
        case Op::SetGlobalInt:
            return "setGlobalInt";
        case Op::SetGlobalVector:
            return "setGlobalVector";
        case Op::SetGlobalMatrix:
            return "setGlobalMatrix";
        case Op::SetGlobalTexture:
            return "setGlobalTexture";
        case Op::EnableKeyword:
            return "enableKeyword";
        case Op::DisableKeyword:
            return "disableKeyword";
        case Op::BeginSample:
            return "beginSample";
        case Op::EndSample:
            return "endSample";
    }
    return "?";
}

// A temporary is named by its shader property, the same name its getTemporary command and its
// temporaries entry carry, so the three can be matched in the output. A kind outside the switch
// becomes JSON null.
json target(const RenderTargetIdentifier& id) {
    switch (id.kind()) {
        case RenderTargetIdentifier::Kind::CameraTarget:
            return "camera";
        case RenderTargetIdentifier::Kind::Temporary:
            return shaderPropertyName(id.propertyId());
        case RenderTargetIdentifier::Kind::Texture:
            return "texture:" + id.texture()->name();
    }
    return nullptr;
}

const char* filterName(FilterMode f) {
    switch (f) {
        case FilterMode::Point:
            return "Point";
        case FilterMode::Bilinear:
            return "Bilinear";
        case FilterMode::Trilinear:
            return "Trilinear";
    }
    return "?";
}

json descriptor(const RenderTextureDescriptor& d) {
    return {{"width", d.width},
            {"height", d.height},
            {"depth", d.depthBufferBits},
            {"msaa", d.msaaSamples},
            {"filter", filterName(d.filterMode)},
            {"format", d.colorFormat == RenderTextureFormat::ARGB32 ? "ARGB32" : "ARGBHalf"}};
}

// A material's own values at the time of the command: what the pass set on it.
json materialInfo(const Material& m) {
    // Starts as an explicit object so that a material with no values gives {} and not null.
    json values = json::object();
    for (const ShaderPropertyBlock::Value& v : m.properties().values()) {
        const std::string& name = shaderPropertyName(v.id);
        switch (v.type) {
            case ShaderPropertyType::Float:
                values[name] = v.numbers[0];
                break;
            case ShaderPropertyType::Int:
                // Numbers are stored as floats; the cast makes an int property print as 3 and not
                // 3.0.
                values[name] = static_cast<int>(v.numbers[0]);
                break;
            // Textures are left out of the properties.
            case ShaderPropertyType::Texture:
                break;
            default:
                // The other types are written as an array of their first four numbers.
                values[name] = json(std::vector<float>(v.numbers.begin(), v.numbers.begin() + 4));
                break;
        }
    }
    return {{"shader", m.shader() ? m.shader()->name() : std::string()}, {"properties", std::move(values)}};
}

// Calling back() on an empty array is undefined, so callers first check that a camera has begun.
json& lastCamera(json& doc) {
    return doc["cameras"].back();
}

}  // namespace

FrameCapture::FrameCapture() = default;
FrameCapture::~FrameCapture() = default;

void FrameCapture::begin(int64_t frame) {
    // Replaces a capture that was begun but not finished; its content is dropped.
    doc_ = std::make_unique<json>(json{{"frame", frame}, {"cameras", json::array()}});
    capturing_ = true;
}

nlohmann::ordered_json FrameCapture::finish() {
    capturing_ = false;
    // Without a begin(), or on a second finish(), the result is an empty object.
    json out = doc_ ? std::move(*doc_) : json::object();
    doc_.reset();
    return out;
}

void FrameCapture::beginCamera(std::string_view camera, std::string_view type) {
    if (!capturing_) return;
    (*doc_)["cameras"].push_back({{"camera", camera},
                                  {"type", type},
                                  {"passes", json::array()},
                                  {"buffers", json::array()},
                                  {"temporaries", json::array()}});
    // Buffers reported before this camera's first pass get an empty pass name, not the last pass
    // of the camera before.
    currentPass_.clear();
}

void FrameCapture::pass(const ScriptableRenderPass& p) {
    // A report that arrives before the first beginCamera() has no entry to go into and is dropped.
    if (!capturing_ || (*doc_)["cameras"].empty()) return;
    currentPass_ = p.typeName();
    lastCamera(*doc_)["passes"].push_back({{"pass", currentPass_}, {"event", p.renderPassEvent}});
}

void FrameCapture::beginBuffer(const CommandBuffer& buffer) {
    // A buffer without commands gets no entry, which keeps empty ones out of the record.
    if (!capturing_ || (*doc_)["cameras"].empty() || buffer.commands().empty()) return;
    lastCamera(*doc_)["buffers"].push_back(
        {{"name", buffer.name()}, {"pass", currentPass_}, {"commands", json::array()}});
}

void FrameCapture::command(const CommandBuffer& buffer, const RenderCommand& c) {
    if (!capturing_ || (*doc_)["cameras"].empty()) return;
    json& buffers = lastCamera(*doc_)["buffers"];
    if (buffers.empty()) return;
    json entry{{"op", opName(c.op)}};
    switch (c.op) {
        case Op::SetRenderTarget:
            entry["target"] = target(c.destination);
            break;
        case Op::Clear:
            entry["color"] = c.clearColor;
            entry["depth"] = c.clearDepth;
            entry["value"] = {c.numbers[0], c.numbers[1], c.numbers[2], c.numbers[3]};
            break;
        case Op::Blit:
            entry["source"] = target(c.source);
            entry["destination"] = target(c.destination);
            entry["pass"] = c.pass;
            // Copies the values now, because the command holds only a pointer and a later pass may
            // set the same material differently.
            if (c.material) entry["material"] = materialInfo(*c.material);
            break;
        case Op::DrawMesh:
        case Op::DrawRenderers:
            entry["pass"] = c.pass;
            // The two draws share this case, but only drawRenderers has a layer mask to show. The
            // mesh, submesh and matrix of a drawMesh are not recorded.
            if (c.op == Op::DrawRenderers) entry["layerMask"] = c.layerMask;
            if (c.material) entry["material"] = materialInfo(*c.material);
            break;
        case Op::GetTemporary:
            entry["name"] = shaderPropertyName(c.id);
            // Merges the size and format keys into the entry after op and name, and ordered_json
            // keeps that order.
            entry.update(descriptor(c.descriptor));
            break;
        case Op::ReleaseTemporary:
            entry["name"] = shaderPropertyName(c.id);
            break;
        case Op::SetGlobalFloat:
            entry["name"] = shaderPropertyName(c.id), entry["value"] = c.numbers[0];
            break;
        case Op::SetGlobalInt:
            entry["name"] = shaderPropertyName(c.id), entry["value"] = static_cast<int>(c.numbers[0]);
            break;
        case Op::SetGlobalVector:
            entry["name"] = shaderPropertyName(c.id);
            entry["value"] = {c.numbers[0], c.numbers[1], c.numbers[2], c.numbers[3]};
            break;
        case Op::SetGlobalMatrix:
            entry["name"] = shaderPropertyName(c.id);
            // Writes all sixteen numbers as one flat array, in the order the command stores them.
            entry["value"] = json(std::vector<float>(std::begin(c.numbers), std::end(c.numbers)));
            break;
        case Op::SetGlobalTexture:
            entry["name"] = shaderPropertyName(c.id);
            entry["texture"] = target(c.source);
            break;
        case Op::EnableKeyword:
        case Op::DisableKeyword:
        case Op::BeginSample:
        case Op::EndSample:
            entry["name"] = std::string(buffer.text(c));
            break;
    }
    buffers.back()["commands"].push_back(std::move(entry));
}

void FrameCapture::temporary(int propertyId, const RenderTexture& texture) {
    if (!capturing_ || (*doc_)["cameras"].empty()) return;
    json t = descriptor(texture.descriptor());
    t["name"] = shaderPropertyName(propertyId);
    t["pass"] = currentPass_;
    // Null marks a temporary still in use; temporaryReturned() looks for it and puts "pass" or
    // "camera" in its place.
    t["returnedBy"] = nullptr;
    lastCamera(*doc_)["temporaries"].push_back(std::move(t));
}

void FrameCapture::temporaryReturned(int propertyId, bool byPass) {
    if (!capturing_ || (*doc_)["cameras"].empty()) return;
    json& list = lastCamera(*doc_)["temporaries"];
    const std::string& name = shaderPropertyName(propertyId);
    // Searches from the newest entry back, since a camera can take the same id more than once. If
    // Temp1 was taken, returned and taken again, the first entry already says who returned it and
    // the second, still null, gets the mark. With no open entry of that name nothing changes.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        if ((*it)["name"] == name && (*it)["returnedBy"].is_null()) {
            (*it)["returnedBy"] = byPass ? "pass" : "camera";
            return;
        }
    }
}

}  // namespace engine
