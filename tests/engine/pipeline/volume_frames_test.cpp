// Volumes in the pipeline's frames: each camera's pass reads a stack blended from where that
// camera is in that frame.
#include <gtest/gtest.h>

#include <vector>

#include "PipelineFixture.h"
#include "engine/physics/BoxCollider.h"
#include "engine/pipeline/Volume.h"
#include "engine/pipeline/VolumeStack.h"

namespace engine::test {
namespace {

// With a default of 0 and an override of 8, the value read is eight times the volume's reach.
class Mist : public VolumeComponentOf<Mist> {
public:
    static constexpr const char* kTypeName = "Mist";
    FloatParameter thickness{0};
    Mist() { setParameters({{"thickness", &thickness}}); }
};

// The box reaches from z = 9 to 11 and fades over 4 units. At z = 7 the camera is 2 units out, so
// the reach is 1 - 2/4 and the value 4; at z = 0 it is 9 units out and gets 0.
TEST_F(PipelineTest, EveryCameraFrameReadsAStackBlendedFromWhereTheCameraIsThen) {
    Camera* moving = camera("moving", {0, 0, 0});
    Camera* still = camera("still", {100, 0, 0});
    // The higher depth renders second, which fixes the order of the entries in `seen`.
    still->setDepth(1);

    auto profile = std::make_shared<VolumeProfile>();
    profile->add<Mist>().thickness.override(8);
    auto* volume = GameObject::create("mist")->addComponent<Volume>();
    volume->isGlobal = false;
    volume->blendDistance = 4;
    volume->sharedProfile = profile;
    volume->transform()->setPosition({0, 0, 10});
    volume->gameObject()->addComponent<BoxCollider>()->setSize({2, 2, 2});

    std::vector<std::pair<const Camera*, float>> seen;
    // Runs once per camera and frame, giving 2 x 3 entries. The value is copied at once, since a
    // later update blends the stack anew.
    add("reader", RenderPassEvent::BeforeRendering, [&](CommandBuffer&, RenderingData& data) {
        ASSERT_NE(data.volumeStack, nullptr);
        seen.emplace_back(data.cameraData.camera, data.volumeStack->get<Mist>()->thickness.value());
    });
    // Outside the fade, halfway into it, inside the box.
    for (float z : {0.0f, 7.0f, 10.0f}) {
        moving->transform()->setPosition({0, 0, z});
        frame();
    }
    std::vector<std::pair<const Camera*, float>> expected = {{moving, 0}, {still, 0},  {moving, 4},
                                                             {still, 0},  {moving, 8}, {still, 0}};
    EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace engine::test
