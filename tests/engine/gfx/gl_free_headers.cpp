// Code that draws reaches the GPU through the device and the resource classes: their headers
// compile without any GL or EGL header.
#include "engine/core/Bounds.h"
#include "engine/gfx/GraphicsDevice.h"
#include "engine/gfx/Mesh.h"
#include "engine/gfx/RenderState.h"
#include "engine/gfx/RenderTexture.h"
#include "engine/gfx/RenderTexturePool.h"
#include "engine/gfx/Texture.h"
#include "engine/gfx/TextureBase.h"
#include "engine/gfx/gl/GlContext.h"

#if defined(GL_ES_VERSION_2_0) || defined(GL_ES_VERSION_3_0) || defined(EGL_VERSION_1_0) || \
    defined(__gl2_h_) || defined(__gles2_gl3_h_)
#error "a device header pulled in the GL headers"
#endif

#include <gtest/gtest.h>

TEST(GlFreeHeaders, ResourcesAreDescribedWithoutTheGlApi) {
    engine::RenderTextureDescriptor d{64, 32, engine::RenderTextureFormat::ARGBHalf, 24, 4};
    EXPECT_NO_THROW(d.validate());
    engine::RenderTexture rt(d);
    EXPECT_FALSE(rt.isCreated());
    EXPECT_EQ(rt.kind(), engine::TextureBase::Kind::Render);
    EXPECT_EQ(engine::Mesh::createCube()->bounds().size(), (engine::Vec3{1, 1, 1}));
}
