/*
 * Proves that a headless context can render without a window: it clears a small framebuffer object
 * to red and reads one pixel back through plain GL calls.
 */
#include "engine/gfx/gl/GlContext.h"

#include <GLES3/gl3.h>
#include <gtest/gtest.h>

namespace {

TEST(GlContext, HeadlessContextDrawsIntoAnOffscreenFramebuffer) {
    auto context = engine::gl::createHeadlessContext();
    EXPECT_FALSE(context->windowed());
    EXPECT_FALSE(context->rendererName().empty());

    GLuint fbo = 0, colour = 0;
    glGenFramebuffers(1, &fbo);
    glGenRenderbuffers(1, &colour);
    glBindRenderbuffer(GL_RENDERBUFFER, colour);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, 4, 4);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, colour);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    glClearColor(1, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    // Zeroed first, so a read-back that writes nothing leaves 0 in red and alpha and fails the two
    // checks for 255.
    unsigned char pixel[4] = {};
    glReadPixels(1, 1, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[3], 255);
    glDeleteFramebuffers(1, &fbo);
    glDeleteRenderbuffers(1, &colour);
}

}  // namespace
