#include <gtest/gtest.h>

#include <cmath>

#include "ShaderTestKit.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Mesh.h"

using namespace engine;

namespace {

constexpr int size = 64;

// A unit cube standing on the 10 x 10 plane, seen from above and in front, lit by the built-in
// lit shader from the global lighting properties.
class LitSceneTest : public ShaderDrawTest {
protected:
    void SetUp() override {
        ShaderDrawTest::SetUp();
        device->setFrameSize(size, size);
        device->beginFrame();
        device->clear(true, true, {0, 0, 0, 1});
        view = Matrix4x4::lookAt({0, 3, -5}, {0, 0.5f, 0}, {0, 1, 0});
        projection = Matrix4x4::perspective(50, 1, 0.3f, 100);
        frameState().setCamera(view, projection, {0, 3, -5});
        lit = Shader::find("Lit/Simple");
        ASSERT_TRUE(lit);
        cubeMaterial = std::make_shared<Material>(lit);
        cubeMaterial->setColor({1, 0, 0.5f, 1});
        planeMaterial = std::make_shared<Material>(lit);
        planeMaterial->setColor({0, 1, 0, 1});
        Shader::setGlobalColor("_Ambient", {0.2f, 0.2f, 0.2f, 1});
        Shader::setGlobalColor("_ObjDiffuse", {0.8f, 0.8f, 0.8f, 1});
        Shader::setGlobalVector("_SunDir", {0, 1, 0, 0});
    }

    void drawScene() {
        device->clear(true, true, {0, 0, 0, 1});
        // The cube first: the plane drawn after it must stay hidden behind it.
        Graphics::drawMesh(*cube, Matrix4x4::translate({0, 0.5f, 0}), cubeMaterial.get());
        Graphics::drawMesh(*plane, Matrix4x4::identity(), planeMaterial.get());
        pixels = frame();
    }
    Color32 at(Vec3 world) {
        Vec3 ndc = (projection * view).multiplyPoint(world);
        int x = static_cast<int>((ndc.x * 0.5f + 0.5f) * size);
        int y = static_cast<int>((0.5f - ndc.y * 0.5f) * size);  // row 0 is the top
        return pixels[static_cast<size_t>(y) * size + x];
    }
    static void expectNear(Color32 actual, Color32 expected, int tolerance = 3) {
        EXPECT_NEAR(actual.r, expected.r, tolerance) << ::testing::PrintToString(actual);
        EXPECT_NEAR(actual.g, expected.g, tolerance) << ::testing::PrintToString(actual);
        EXPECT_NEAR(actual.b, expected.b, tolerance) << ::testing::PrintToString(actual);
    }

    Matrix4x4 view, projection;
    std::shared_ptr<Shader> lit;
    std::shared_ptr<Mesh> cube = Mesh::createCube(), plane = Mesh::createPlane();
    std::shared_ptr<Material> cubeMaterial, planeMaterial;
    std::vector<Color32> pixels;
};

}  // namespace

TEST_F(LitSceneTest, CubeInFrontOfPlaneIsLitFromAboveAndHidesThePlane) {
    drawScene();
    const Vec3 frontFace{0, 0.5f, -0.5f}, topFace{0, 1, 0}, planeBeside{3, 0, 2};
    // The front faces away from the sun: ambient only. The top faces it: ambient + diffuse.
    expectNear(at(frontFace), {51, 0, 26});
    expectNear(at(topFace), {255, 0, 128});
    expectNear(at(planeBeside), {0, 255, 0});
    // Behind the cube's front lies the plane, drawn later: depth testing kept the cube.
    EXPECT_EQ(at({0, 0.2f, -0.5f}).r, 51);
    // Above the far edge of the plane there is only the clear colour.
    EXPECT_EQ(pixels[static_cast<size_t>(1 * size + 32)], (Color32{0, 0, 0, 255}));
}

TEST_F(LitSceneTest, FogAndLightningFollowGlobalPropertiesAndKeywords) {
    Shader::setGlobalFloat("_FogStart", 0);
    Shader::setGlobalFloat("_FogIncrease", 1.0f / 20);
    Shader::setGlobalColor("_FogColor1", {0, 0, 1, 1});
    Shader::setGlobalColor("_ColorDelta", {0, 0, 0, 0});
    drawScene();
    const Vec3 frontFace{0, 0.5f, -0.5f}, planeBeside{3, 0, 2};
    auto fogged = [](Color32 lit, float distance) {
        float f = std::min(distance / 20, 1.0f);
        auto mix = [f](int a, int b) { return static_cast<uint8_t>(std::lround(a * (1 - f) + b * f)); };
        return Color32{mix(lit.r, 0), mix(lit.g, 0), mix(lit.b, 255), 255};
    };
    Vec3 eye{0, 3, -5};
    expectNear(at(frontFace), fogged({51, 0, 26, 255}, (frontFace - eye).length()));
    expectNear(at(planeBeside), fogged({0, 255, 0, 255}, (planeBeside - eye).length()));

    // A material's own value wins over the global one: this cube is not fogged.
    cubeMaterial->setFloat(Shader::propertyToID("_FogIncrease"), 0);
    // The global keyword adds the lightning, coming from the camera's side.
    Shader::setGlobalColor("_LightningColor", {1, 1, 1, 1});
    Shader::setGlobalVector("_LightningDir", {0, 0, -1, 0});
    Shader::enableKeyword("LIGHTNING_ON");
    drawScene();
    expectNear(at(frontFace), {255, 0, 153});
    Shader::disableKeyword("LIGHTNING_ON");
    drawScene();
    expectNear(at(frontFace), {51, 0, 26});
}
