/*
 * Lets a pipeline test hand over a lambda and have it run as a render pass. add() wraps the lambda
 * in a RecordingFeature and appends it to the renderer data that the current pipeline asset uses.
 * The feature's Create() builds the pass, AddRenderPasses() enqueues it, and the pass's Execute()
 * calls the lambda with a pooled command buffer. Create() has to come first, since the feature
 * holds no pass until then.
 */
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "../gfx/SceneFixture.h"
#include "engine/pipeline/RenderPipeline.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/pipeline/ScriptableRenderContext.h"
#include "engine/pipeline/ScriptableRenderPass.h"
#include "engine/pipeline/ScriptableRenderer.h"
#include "engine/pipeline/ScriptableRendererFeature.h"

namespace engine::test {

// A pass that records what `body` asks for into a pooled buffer and has the context run it.
class RecordingPass : public ScriptableRenderPass {
public:
    using Body = std::function<void(CommandBuffer&, RenderingData&)>;
    RecordingPass(std::string name, int event, Body body) : name_(std::move(name)), body_(std::move(body)) {
        renderPassEvent = event;
    }
    const char* typeName() const override { return name_.c_str(); }
    void Execute(ScriptableRenderContext& context, RenderingData& data) override {
        CommandBufferPool& pool = CommandBufferPool::current();
        CommandBuffer* cmd = pool.get(name_);
        // The body is called unchecked, and an empty std::function would throw here; add() puts a
        // no-op in place of a missing one.
        body_(*cmd, data);
        context.ExecuteCommandBuffer(*cmd);
        // Released only after the context has taken the commands, because a pooled buffer is
        // handed out again cleared.
        pool.release(cmd);
    }

private:
    std::string name_;
    Body body_;
};

// A feature that enqueues one RecordingPass for every camera; counts its Creates.
class RecordingFeature : public ScriptableRendererFeature {
public:
    RecordingFeature(std::string name, int event, RecordingPass::Body body)
        : name_(std::move(name)), event_(event), body_(std::move(body)) {}
    void Create() override {
        ++creates;
        // Copies the body and keeps the original, so every further Create() can build a fresh
        // pass.
        pass_ = std::make_shared<RecordingPass>(name_, event_, body_);
    }
    void AddRenderPasses(ScriptableRenderer& renderer, RenderingData&) override {
        renderer.EnqueuePass(pass_);
    }
    int creates = 0;

private:
    std::string name_;
    int event_;
    RecordingPass::Body body_;
    std::shared_ptr<RecordingPass> pass_;
};

// A scene test with the pipeline in the scene renderer and settings with one renderer data.
class PipelineTest : public SceneTest {
protected:
    PipelineTest() : pipeline(engine) {
        scene.setStages(&pipeline);
        asset->setRendererDataList({data});
        GraphicsSettings::setCurrentRenderPipeline(asset);
    }
    // The scene holds a raw pointer to pipeline, a member destroyed before the base class, so it
    // is detached here. The current asset is a static setting and would otherwise carry over into
    // the next test.
    ~PipelineTest() override {
        scene.setStages(nullptr);
        GraphicsSettings::setCurrentRenderPipeline(nullptr);
    }

    std::shared_ptr<RecordingFeature> add(std::string name, int event, RecordingPass::Body body = {}) {
        if (!body) body = [](CommandBuffer&, RenderingData&) {};
        auto f = std::make_shared<RecordingFeature>(std::move(name), event, std::move(body));
        data->rendererFeatures.push_back(f);
        // Shared with the renderer data, so the test can go on reading creates or change the
        // feature.
        return f;
    }

    RenderPipeline pipeline;
    std::shared_ptr<RenderPipelineAsset> asset = std::make_shared<RenderPipelineAsset>();
    std::shared_ptr<ScriptableRendererData> data = std::make_shared<ScriptableRendererData>();
};

}  // namespace engine::test
