#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <nlohmann/json_fwd.hpp>

namespace engine {

class CommandBuffer;
class Material;
class RenderTexture;
class ScriptableRenderPass;
struct RenderCommand;
struct RenderTextureDescriptor;

// What one frame of the pipeline did, as JSON: per camera its passes in the order they ran,
// the command buffers they executed (by name) with every command, and the temporaries with
// their sizes and who returned them. Written while a capture is on; costs nothing otherwise.
//
// Keys keep the order they are written in:
//   { "frame": 12, "cameras": [ { "camera": "Main Camera", "type": "Game",
//       "passes": [ { "pass": "RadiaBlurVolumePass", "event": 500 } ],
//       "buffers": [ { "name": "径向模糊", "pass": "RadiaBlurVolumePass", "commands": [
//           { "op": "getTemporary", "name": "Temp1", "width": 640, "height": 360, ... },
//           { "op": "blit", "source": "camera", "destination": "Temp1" }, ... ] } ],
//       "temporaries": [ { "name": "Temp1", "width": 640, "height": 360, "returnedBy": "pass" } ] } ] }
class FrameCapture {
public:
    FrameCapture();
    ~FrameCapture();

    void begin(int64_t frame);
    bool capturing() const { return capturing_; }
    // The capture so far, and off.
    nlohmann::ordered_json finish();

    void beginCamera(std::string_view camera, std::string_view type);
    void pass(const ScriptableRenderPass& pass);
    // The passes are done; what follows is the camera's cleanup.
    void passesDone() { currentPass_.clear(); }
    void beginBuffer(const CommandBuffer& buffer);
    void command(const CommandBuffer& buffer, const RenderCommand& command);
    void temporary(int propertyId, const RenderTexture& texture);
    void temporaryReturned(int propertyId, bool byPass);

private:
    bool capturing_ = false;
    std::unique_ptr<nlohmann::ordered_json> doc_;
    std::string currentPass_;
};

}  // namespace engine
