/*
 * Reads the blur settings from the camera's volume stack, writes them to the material and records
 * the blits that shrink, blur and recombine the image. Source has to be set before Execute runs,
 * since it is both the input and the final destination. Without a volume stack or a material,
 * Execute returns before changing any member.
 */
#include "shell/render/pipeline/RadiaBlurVolumePass.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/gfx/Shader.h"
#include "engine/pipeline/ScriptableRenderContext.h"
#include "engine/pipeline/VolumeStack.h"
#include "shell/render/pipeline/RadiaBlurGlobal.h"

namespace {

struct Ids {
    int temp1 = engine::Shader::propertyToID("Temp1");
    int blurTex = engine::Shader::propertyToID("_BlurTex");
    int sourceTex = engine::Shader::propertyToID("_SourceTex");
    int x = engine::Shader::propertyToID("_RadiaBlurX");
    int y = engine::Shader::propertyToID("_RadiaBlurY");
    int loop = engine::Shader::propertyToID("_RadiaBlurLoop");
    int blur = engine::Shader::propertyToID("_RadiaBlurBlur");
    int downsample = engine::Shader::propertyToID("_RadiaBlurDownsample");
    int intensity = engine::Shader::propertyToID("_RadiaBlurInstensity");
};

const Ids& ids() {
    static const Ids i;
    return i;
}

}  // namespace

// Converting NaN or an out-of-range float to int is undefined behaviour, so both are handled
// before the cast. 2.9 gives 2, -2.9 gives -2 and 1e10 gives 2147483520.
int truncateToInt(float value) {
    if (std::isnan(value)) return 0;
    // The minimum is a power of two and converts to float exactly; the int maximum would round up
    // to 2^31, which no int can hold.
    constexpr float lo = static_cast<float>(std::numeric_limits<int>::min());
    constexpr float hi = 2147483520.0f;  // the largest float below 2^31
    return static_cast<int>(std::clamp(value, lo, hi));
}

void RadiaBlurVolumePass::Execute(engine::ScriptableRenderContext& context,
                                  engine::RenderingData& renderingData) {
    using engine::RenderTargetIdentifier;
    if (!renderingData.volumeStack || !myMat) return;
    m_RadiaBlurGlobal = renderingData.volumeStack->get<RadiaBlurGlobal>();
    const RadiaBlurGlobal& g = *m_RadiaBlurGlobal;
    const float x = g.RadiaBlurX.value(), y = g.RadiaBlurY.value();
    const int loop = truncateToInt(g.RadiaBlurLoop.value());
    const float blur = g.RadiaBlurBlur.value();
    // A factor below 1 has no valid size; it draws as 1.
    const int d = std::max(1, truncateToInt(g.RadiaBlurDownsample.value()));
    const float intensity = g.RadiaBlurInstensity.value();

    const engine::RenderTextureDescriptor& camera = renderingData.cameraData.cameraTargetDescriptor;
    const int w = camera.width, h = camera.height;
    // With d = 2 a 1920 by 1080 image gives 960 by 540; with d = 2000 it would give zero, so one
    // pixel is kept.
    ssH = std::max(1, h / d);
    ssW = std::max(1, w / d);

    engine::PooledCommandBuffer cmd(name);
    const Ids& id = ids();
    constexpr auto bilinear = engine::FilterMode::Bilinear;
    cmd->getTemporaryRT(id.temp1, ssW, ssH, 0, bilinear);
    cmd->getTemporaryRT(id.blurTex, w, h, 0, bilinear);
    cmd->getTemporaryRT(id.sourceTex, w, h, 0, bilinear);
    BlurTex = RenderTargetIdentifier::temporary(id.blurTex);
    Temp1 = RenderTargetIdentifier::temporary(id.temp1);
    Temp2 = RenderTargetIdentifier::temporary(id.sourceTex);

    myMat->setFloat(id.x, x);
    myMat->setFloat(id.y, y);
    myMat->setInt(id.loop, loop);
    myMat->setFloat(id.blur, blur);
    // The shader gets the corrected d, not the raw parameter, so its factor matches the size of
    // Temp1.
    myMat->setFloat(id.downsample, static_cast<float>(d));
    myMat->setFloat(id.intensity, intensity);

    cmd->blit(Source, Temp1);
    // The last blit overwrites Source, so this full-size copy keeps the original pixels available
    // under _SourceTex.
    cmd->blit(Source, Temp2);
    cmd->blit(Temp1, BlurTex, myMat.get(), 0);
    cmd->blit(BlurTex, Source, myMat.get(), 1);
    // The releases are recorded too, and must follow the last blit that can read these targets.
    cmd->releaseTemporaryRT(id.temp1);
    cmd->releaseTemporaryRT(id.blurTex);
    cmd->releaseTemporaryRT(id.sourceTex);
    context.ExecuteCommandBuffer(*cmd);
}
