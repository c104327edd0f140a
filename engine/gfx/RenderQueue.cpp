#include "engine/gfx/RenderQueue.h"

#include <algorithm>

namespace engine {

void sortDrawItems(std::vector<DrawItem>& items) {
    for (size_t i = 0; i < items.size(); ++i) items[i].order = static_cast<uint32_t>(i);
    auto before = [](const DrawItem& a, const DrawItem& b) {
        if (a.queue != b.queue) return a.queue < b.queue;
        if (a.sortingOrder != b.sortingOrder && RenderQueue::isTransparent(a.queue))
            return a.sortingOrder < b.sortingOrder;
        if (a.distance != b.distance) {
            return RenderQueue::isTransparent(a.queue) ? a.distance > b.distance : a.distance < b.distance;
        }
        return a.order < b.order;
    };
    // Scenes often come in order already (sprites in one plane, one queue): one pass then.
    if (!std::is_sorted(items.begin(), items.end(), before)) std::sort(items.begin(), items.end(), before);
}

}  // namespace engine
