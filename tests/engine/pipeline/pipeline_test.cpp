#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/RenderPipelineAsset.h"

namespace engine {
namespace {

TEST(Pipeline, AdditionalCameraDataIsMadeOnceWhenAbsent) {
    Engine e(EngineOptions::manual());
    auto* camera = GameObject::create("cam")->addComponent<Camera>();
    AdditionalCameraData* data = AdditionalCameraData::of(*camera);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(AdditionalCameraData::of(*camera), data);
    EXPECT_EQ(camera->gameObject()->getComponents<AdditionalCameraData>().size(), 1u);
}

TEST(Pipeline, MainCameraIsTheFirstTaggedOneByDepth) {
    Engine e(EngineOptions::manual());
    auto* a = GameObject::create("a")->addComponent<Camera>();
    auto* b = GameObject::create("b")->addComponent<Camera>();
    a->setDepth(5);
    b->setDepth(1);
    EXPECT_EQ(Camera::main(), nullptr);
    a->gameObject()->setTag("MainCamera");
    EXPECT_EQ(Camera::main(), a);
    EXPECT_EQ(Camera::allCameras(), (std::vector<Camera*>{b, a}));
}

TEST(Pipeline, CurrentPipelineHoldsItsRendererDataList) {
    auto asset = std::make_shared<RenderPipelineAsset>();
    auto data = std::make_shared<ScriptableRendererData>();
    asset->setRendererDataList({data});
    GraphicsSettings::setCurrentRenderPipeline(asset);
    EXPECT_EQ(GraphicsSettings::currentRenderPipeline()->rendererDataList().front(), data);
    GraphicsSettings::setCurrentRenderPipeline(nullptr);
    EXPECT_EQ(GraphicsSettings::currentRenderPipeline(), nullptr);
}

}  // namespace
}  // namespace engine
