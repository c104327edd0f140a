/*
 * Checks that sortDrawItems orders by queue first and then by distance, nearest first up to queue
 * 2500 and farthest first from 2501 on. Each item carries its id as its submesh number, so order()
 * can reduce a sorted list to plain numbers.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/gfx/RenderQueue.h"

namespace engine {
namespace {

// Items are named by their submesh number; the expected order is given by those numbers.
std::vector<int> order(std::vector<DrawItem> items) {
    // Sorts in place, but on the by-value parameter, so the const case tables stay as they are.
    sortDrawItems(items);
    std::vector<int> out;
    for (const DrawItem& i : items) out.push_back(i.submesh);
    return out;
}

DrawItem item(int id, int queue, float distance) {
    DrawItem d;
    d.submesh = id;
    d.queue = queue;
    d.distance = distance;
    return d;
}

TEST(RenderQueue, OpaqueFrontToBackTransparentBackToFrontQueuesFirst) {
    struct Case {
        const char* name;
        std::vector<DrawItem> items;
        std::vector<int> expected;
    };
    const Case cases[] = {
        {"opaque: nearest first", {item(0, 2000, 5), item(1, 2000, 1), item(2, 2000, 3)}, {1, 2, 0}},
        {"transparent: farthest first", {item(0, 3000, 5), item(1, 3000, 1), item(2, 3000, 3)}, {0, 2, 1}},
        {"queue before distance",
         {item(0, 3000, 100), item(1, 2000, 50), item(2, 1000, 99), item(3, 2450, 1), item(4, 4000, 0)},
         {2, 1, 3, 0, 4}},
        {"the last opaque queue is still front to back", {item(0, 2500, 9), item(1, 2500, 2)}, {1, 0}},
        {"the first transparent queue is back to front", {item(0, 2501, 2), item(1, 2501, 9)}, {1, 0}},
        {"ties keep their order",
         {item(0, 2000, 1), item(1, 2000, 1), item(2, 3000, 4), item(3, 2000, 1), item(4, 3000, 4)},
         {0, 1, 3, 2, 4}},
        {"empty", {}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(order(c.items), c.expected) << c.name;
}

// A short list can keep its ties even under an unstable sort; 500 items with only six different
// keys make that unlikely.
TEST(RenderQueue, ManyEqualItemsKeepTheirOrder) {
    std::vector<DrawItem> items;
    std::vector<int> expected;
    for (int i = 0; i < 500; ++i) items.push_back(item(i, i % 2 ? 3000 : 2000, static_cast<float>(i % 3)));
    // Even ids, queue 2000, by rising distance: the list starts 0, 6, 12.
    for (int d : {0, 1, 2}) {
        for (int i = 0; i < 500; ++i) {
            if (i % 2 == 0 && i % 3 == d) expected.push_back(i);
        }
    }
    // Odd ids, queue 3000, by falling distance: this half starts 5, 11, 17.
    for (int d : {2, 1, 0}) {
        for (int i = 0; i < 500; ++i) {
            if (i % 2 == 1 && i % 3 == d) expected.push_back(i);
        }
    }
    EXPECT_EQ(order(items), expected);
}

}  // namespace
}  // namespace engine
