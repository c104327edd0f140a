#pragma once

#include <cstddef>
#include <vector>

#include "engine/core/Matrix4x4.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/RenderQueue.h"

namespace engine {

class Log;

// Draws a camera's sorted draw items, putting runs of consecutive items that can share a draw
// into one: the same single-pass material and submesh, and either the same mesh (drawn
// instanced, each with its own matrix) or the same quad texture (sprites, their vertices put
// together on the CPU). The order of the pixels drawn is that of the items, so pictures are the
// same as when every item draws alone. Items that cannot share draw one by one; a failing one is
// logged and the others still draw. Its scratch memory is kept from frame to frame.
class DrawBatcher {
public:
    // The items of the opaque queues, of the transparent ones, or both.
    void draw(const std::vector<DrawItem>& items, bool opaque, bool transparent, Log& log);

    // Off: every item draws alone (to compare pictures and costs).
    bool enabled = true;

private:
    enum class Kind { Alone, Instanced, Quads };
    static Kind kindOf(const DrawItem& item);
    static bool sameRun(const DrawItem& first, const DrawItem& next, Kind kind, const void* shared);
    bool drawRun(const DrawItem* items, size_t count, Kind kind);
    static void drawAlone(const DrawItem& item, Log& log);
    StreamedQuads writeQuads(GraphicsDevice& device, const DrawItem* items, size_t count);

    std::vector<Matrix4x4> matrices_;
    std::vector<QuadVertex> quads_;
};

}  // namespace engine
