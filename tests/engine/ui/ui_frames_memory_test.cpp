#include <unistd.h>

#include <cstdint>
#include <fstream>

#include "UiFixture.h"
#include "engine/ui/Text.h"

namespace engine::ui::test {
namespace {

// Resident memory of the process now (not its peak), in bytes.
uint64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    uint64_t size = 0, resident = 0;
    statm >> size >> resident;
    return resident * static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
}

class UiFramesMemoryTest : public UiTest {};

// Frames that draw only UI (no camera, nothing read back, as the loading view before the game has a
// camera) hand their commands to the GPU each frame: what the driver holds for them does not grow.
TEST_F(UiFramesMemoryTest, TwentyThousandUiOnlyFramesHoldMemoryFlat) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the sanitizers' own bookkeeping grows resident memory";
#endif
    GameObject* canvas = makeCanvas("Canvas");
    makeImage("Background", canvas, {200, 100}, {0.2f, 0.3f, 0.4f, 1});
    makeImage("Bar", canvas, {150, 10}, {1, 1, 1, 0.5f}, {0, -30});
    Text* text = makeElement("Label", canvas, {180, 40})->addComponent<Text>();
    text->setText("Loading <b>resources</b> <color=#FFCC00>42%</color>");

    for (int i = 0; i < 1000; ++i) engine.step();  // the driver's and the allocator's start-up
    const uint64_t before = residentBytes();
    for (int i = 0; i < 20000; ++i) engine.step();
    const uint64_t grown = residentBytes() > before ? residentBytes() - before : 0;

    EXPECT_EQ(device.frameCount(), 21000u);
    // Unflushed, these frames held about 60 MB per 1000; a flat run stays within a few.
    EXPECT_LT(grown, uint64_t{32} << 20) << "resident memory grew by " << grown << " bytes";
    EXPECT_TRUE(blendedNear(pixel(2, 2), {51, 77, 102, 255})) << "the frames were drawn";
}

}  // namespace
}  // namespace engine::ui::test
