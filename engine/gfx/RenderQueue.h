#pragma once

#include <cstdint>
#include <vector>

namespace engine {

class Material;
struct VisibleRenderer;

// Render queue numbers of materials: lower draws first. Queues above AlphaTest are transparent.
namespace RenderQueue {
constexpr int Background = 1000;
constexpr int Geometry = 2000;
constexpr int AlphaTest = 2450;
constexpr int GeometryLast = 2500;
constexpr int Transparent = 3000;
constexpr int Overlay = 4000;
constexpr bool isTransparent(int queue) {
    return queue > GeometryLast;
}
}  // namespace RenderQueue

// One submesh of one renderer with its material, as a camera will draw it.
struct DrawItem {
    const VisibleRenderer* renderer = nullptr;
    Material* material = nullptr;
    int submesh = 0;
    int queue = RenderQueue::Geometry;
    int sortingOrder = 0;  // the renderer's; counts in transparent queues only
    float distance = 0;    // from the camera, for the order within a queue
    uint32_t order = 0;    // position in the list before sorting: ties keep it
};

// Orders a camera's draws: by queue; within an opaque queue front to back (fewer pixels
// shaded twice), within a transparent one by sorting order, then back to front (blending needs
// what lies behind).
// Equal keys keep their order, so a frame draws the same way every time. Numbers the items'
// `order` first; sorts in place without allocating.
void sortDrawItems(std::vector<DrawItem>& items);

}  // namespace engine
