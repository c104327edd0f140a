#pragma once

namespace engine {

// When a render pass runs in a camera's frame: passes run in ascending event, equal events in
// the order they were enqueued. The values between the named ones are valid too; a pass runs
// at the last built-in stage its event has reached.
enum RenderPassEvent : int {
    BeforeRendering = 0,
    BeforeRenderingPrePasses = 150,
    AfterRenderingPrePasses = 200,  // the depth texture is published
    BeforeRenderingOpaques = 250,
    AfterRenderingOpaques = 300,
    BeforeRenderingTransparents = 450,
    AfterRenderingTransparents = 500,
    BeforeRenderingPostProcessing = 550,
    AfterRenderingPostProcessing = 600,
    AfterRendering = 1000,
};

}  // namespace engine
