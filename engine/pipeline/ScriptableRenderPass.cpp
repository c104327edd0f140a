/*
 * Records into the caller's buffer and executes nothing itself, so the blit takes effect when the
 * pass has that buffer executed.
 */
#include "engine/pipeline/ScriptableRenderPass.h"

namespace engine {

void ScriptableRenderPass::Blit(CommandBuffer& cmd, const RenderTargetIdentifier& source,
                                const RenderTargetIdentifier& destination, Material* material,
                                int pass) const {
    cmd.setRenderTarget(destination);
    cmd.blit(source, destination, material, pass);
}

}  // namespace engine
