/*
 * Exercises the pipeline's supporting pieces one at a time, without drawing a frame: camera data
 * and ordering, the current pipeline setting, the command buffer pool and render target names.
 * Tests that need game objects or the pool create their own manual engine, which lives until the
 * end of the test. The current pipeline is static state, so the test that sets it also clears it.
 */
#include <gtest/gtest.h>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Shader.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/pipeline/CommandBuffer.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/pipeline/RenderTargetIdentifier.h"

namespace engine {
namespace {

TEST(Pipeline, AdditionalCameraDataIsMadeOnceWhenAbsent) {
    Engine e(EngineOptions::manual());
    auto* camera = GameObject::create("cam")->addComponent<Camera>();
    AdditionalCameraData* data = AdditionalCameraData::of(*camera);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(AdditionalCameraData::of(*camera), data);
    // Equal pointers show that the second call found the first one's component; the count shows
    // that no spare was added along the way.
    EXPECT_EQ(camera->gameObject()->getComponents<AdditionalCameraData>().size(), 1u);
}

// The list runs by rising depth, so b at 1 comes before a at 5 although a was created first. An
// untagged camera is not taken as main: there is none at first, and then a is chosen despite b's
// lower depth.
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

TEST(Pipeline, PooledCommandBuffersComeBackClearedAndNamedAndForeignOnesAreIgnored) {
    Engine engine(EngineOptions::manual());
    CommandBufferPool& pool = engine.services().get<CommandBufferPool>();
    EXPECT_EQ(&CommandBufferPool::current(), &pool) << "the current engine's";
    // Counts are compared with this starting value, so the test does not depend on the pool being
    // idle.
    const size_t before = pool.inUseCount();
    CommandBuffer* a = pool.get("Blur");
    EXPECT_EQ(a->name(), "Blur");
    a->setGlobalFloat(3, 1.5f);
    a->beginSample("scope");
    EXPECT_EQ(a->commands().size(), 2u);
    // Index 0 is the float and index 1 the sample. The sample's name is looked up through the
    // buffer that recorded it.
    EXPECT_EQ(a->text(a->commands()[1]), "scope");
    CommandBuffer* b = pool.get();
    EXPECT_NE(a, b);
    EXPECT_EQ(pool.inUseCount(), before + 2);
    pool.release(a);
    pool.release(a);  // twice: ignored
    CommandBuffer foreign("mine");
    pool.release(&foreign);
    pool.release(nullptr);
    // Two buffers were taken and four releases made, but only the first release of a counts:
    // before + 2 - 1.
    EXPECT_EQ(pool.inUseCount(), before + 1);
    CommandBuffer* again = pool.get();
    EXPECT_EQ(again, a) << "the released buffer is reused";
    EXPECT_TRUE(again->commands().empty());
    EXPECT_EQ(again->name(), "") << "an unnamed get clears the old name";
    pool.release(again);
    pool.release(b);
    EXPECT_EQ(pool.inUseCount(), before);
}

TEST(Pipeline, TargetHandlesNameTemporariesByPropertyAndTheCameraTargetByDefault) {
    RenderTargetHandle blur("_BlurTex");
    EXPECT_EQ(blur.id(), Shader::propertyToID("_BlurTex"));
    EXPECT_EQ(blur.identifier(), RenderTargetIdentifier::temporary("_BlurTex"));
    EXPECT_EQ(blur.identifier().kind(), RenderTargetIdentifier::Kind::Temporary);
    EXPECT_TRUE(RenderTargetHandle::cameraTarget().isCameraTarget());
    EXPECT_EQ(RenderTargetHandle::cameraTarget().identifier(), RenderTargetIdentifier::cameraTarget());
    EXPECT_NE(blur, RenderTargetHandle::cameraTarget());
    auto texture = std::make_shared<RenderTexture>(4, 4);
    EXPECT_EQ(RenderTargetIdentifier(texture).kind(), RenderTargetIdentifier::Kind::Texture);
    // The null has to be a typed RenderTexturePtr to select the texture constructor, which then
    // falls back to the camera target.
    EXPECT_EQ(RenderTargetIdentifier(RenderTexturePtr()).kind(), RenderTargetIdentifier::Kind::CameraTarget);
}

}  // namespace
}  // namespace engine
