#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/core/Asset.h"

namespace engine {

class ScriptableRendererFeature;

// One renderer's settings: the renderer features that add passes to it.
class ScriptableRendererData : public Asset {
public:
    const char* typeName() const override { return "ScriptableRendererData"; }
    std::vector<std::shared_ptr<ScriptableRendererFeature>> rendererFeatures;
};

// The settings asset of the scriptable render pipeline. Its list of renderer
// data is private to the pipeline, as in engines where the list is not public;
// rendererDataList() is how code that knows about it reads it.
class RenderPipelineAsset : public Asset {
public:
    const char* typeName() const override { return "RenderPipelineAsset"; }

    const std::vector<std::shared_ptr<ScriptableRendererData>>& rendererDataList() const {
        return m_RendererDataList;
    }
    void setRendererDataList(std::vector<std::shared_ptr<ScriptableRendererData>> list) {
        m_RendererDataList = std::move(list);
    }

    // Game cameras draw at this fraction of their viewport, held to 0.1..1; others at 1.
    float renderScale() const { return renderScale_; }
    void setRenderScale(float scale);
    int defaultRendererIndex = 0;

private:
    std::vector<std::shared_ptr<ScriptableRendererData>> m_RendererDataList;
    float renderScale_ = 1;
};

// The pipeline settings in use, set by the host (absent: no scriptable pipeline).
class GraphicsSettings {
public:
    static std::shared_ptr<RenderPipelineAsset> currentRenderPipeline();
    static void setCurrentRenderPipeline(std::shared_ptr<RenderPipelineAsset> asset);
};

}  // namespace engine
