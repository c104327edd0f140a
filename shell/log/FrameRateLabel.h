#pragma once

namespace LuaFramework {

// The frame-rate overlay of the immediate-mode GUI: "FPS: " and the rate, black, 32 pixels,
// in the rectangle (0, 0, 100, 100). Call from a GUI pass.
void drawFrameRateLabel(float fps);

}  // namespace LuaFramework
