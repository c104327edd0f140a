/*
 * Owns one GL framebuffer used purely as a blit source: each copy hangs the display's texture on
 * it, blits into the device's frame and takes the texture off again. The calls are raw GL, so the
 * device is told afterwards to distrust its cached state.
 */
#include "player/CpuFrameUpload.h"

#include <GLES3/gl3.h>

#include "engine/gfx/Display.h"
#include "engine/gfx/GraphicsDevice.h"

namespace player {

CpuFrameUpload::CpuFrameUpload(engine::GraphicsDevice& device, engine::Display& display)
    : device_(device), display_(display) {
    glGenFramebuffers(1, &framebuffer_);
}

CpuFrameUpload::~CpuFrameUpload() {
    // Told before the delete, because GL may hand the same name out again.
    device_.forgetFramebuffer(framebuffer_);
    glDeleteFramebuffers(1, &framebuffer_);
}

void CpuFrameUpload::copyIntoDeviceFrame() {
    engine::Texture& frame = display_.frame();
    // The device uploads the pixels when they changed, bottom row first: already GL's way up.
    unsigned texture = device_.textureName(frame);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffer_);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, texture, 0);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, device_.frameFramebuffer());
    // A scissor left on would clip the blit.
    glDisable(GL_SCISSOR_TEST);
    // Equal sizes copy texel for texel; only a scaled copy needs filtering.
    const bool sameSize = frame.width() == device_.frameWidth() && frame.height() == device_.frameHeight();
    glBlitFramebuffer(0, 0, frame.width(), frame.height(), 0, 0, device_.frameWidth(), device_.frameHeight(),
                      GL_COLOR_BUFFER_BIT, sameSize ? GL_NEAREST : GL_LINEAR);
    glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, 0, 0);
    device_.invalidateStateCache();
}

}  // namespace player
