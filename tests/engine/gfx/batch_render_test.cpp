// Renderers that share a draw: instanced meshes and sprites put together on the CPU.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SceneFixture.h"
#include "engine/gfx/Sprite.h"
#include "engine/gfx/SpriteRenderer.h"

namespace engine::test {
namespace {

// Adds draw counting, whole-frame capture and a grid of objects to the scene fixture. The members
// are public because scene builders call them through a BatchTest reference, where a derived test
// could not reach protected ones.
class BatchTest : public SceneTest {
public:
    // The device's counter keeps running, so the draws of one frame are the difference around it.
    uint64_t drawsOfOneFrame() {
        const uint64_t before = device.counters().draws;
        frame();
        return device.counters().draws - before;
    }
    // Destroys at once rather than later, so the next grid can reuse the names o0, o1 and so on
    // without a lookup by name finding an old object. The list is emptied because its pointers no
    // longer refer to live objects.
    void clearGrid() {
        for (GameObject* o : made) GameObject::destroyImmediate(o);
        made.clear();
    }
    std::vector<GameObject*> made;
    // Reads the frame back once for a full comparison, where pixel() would read it back again for
    // each pixel.
    Texture picture() {
        Texture out(kWidth, kHeight);
        device.setRenderTarget(nullptr);
        device.readPixels(out);
        return out;
    }
    // n x n objects of `mesh` filling the view of a camera at the origin, at depth 10.
    void grid(int n, const std::shared_ptr<Mesh>& mesh,
              const std::function<std::shared_ptr<Material>(int)>& material, float size = 0.9f) {
        // The grid spans -5 to 5 on both axes, with objects at cell centres. For n = 4 the step is
        // 2.5, and i = 5 is column 1, row 1, at (-1.25, -1.25). The size is a share of the step,
        // so values above 1 make the objects larger than their cells.
        const float step = 10.0f / static_cast<float>(n);
        for (int i = 0; i < n * n; ++i) {
            const int column = i % n, row = i / n;
            const float x = (static_cast<float>(column) + 0.5f) * step - 5,
                        y = (static_cast<float>(row) + 0.5f) * step - 5;
            made.push_back(object("o" + std::to_string(i), mesh, material(i), {x, y, 10},
                                  {step * size, step * size, step * size})
                               ->gameObject());
        }
    }
};

TEST_F(BatchTest, TenThousandRenderersOfOneMeshAndMaterialTakeAFewDraws) {
    camera("main", {0, 0, 0});
    auto green = unlit({0, 1, 0});
    // A size of 1 makes the scale equal to the grid step, so no gap is left where the middle pixel
    // is sampled.
    grid(
        100, Mesh::createQuad(), [&](int) { return green; }, 1.0f);
    EXPECT_LE(drawsOfOneFrame(), 4u);
    EXPECT_EQ(pixel(kWidth / 2, kHeight / 2), kGreen);
    // The same objects are drawn again with batching off, which shows that the low count came from
    // batching and not from objects being skipped.
    scene.batcher().enabled = false;
    EXPECT_GE(drawsOfOneFrame(), 10000u);
}

// Each scene drawn with and without batching gives the same pixels.
TEST_F(BatchTest, BatchedAndSeparateDrawsGiveTheSamePicture) {
    struct Case {
        const char* name;
        std::function<void(BatchTest&)> build;
        // False leaves the draw count unchecked; the pictures are still compared.
        bool fewerDraws;
    };
    const Case cases[] = {
        {"one material",
         [](BatchTest& t) {
             auto m = unlit({0, 0.5f, 1});
             t.grid(6, Mesh::createCube(), [&](int) { return m; });
         },
         true},
        {"two materials interleaved",
         [](BatchTest& t) {
             // Every third object is blue and the others red, so equal materials are not all
             // neighbours in creation order.
             auto a = unlit({1, 0, 0}), b = unlit({0, 0, 1});
             t.grid(
                 6, Mesh::createSphere(), [&](int i) { return i % 3 ? a : b; }, 1.3f);
         },
         true},
        {"lit, with the inverse matrix per object",
         [](BatchTest& t) {
             auto lit = std::make_shared<Material>(Shader::find("Lit/Simple"));
             t.grid(5, Mesh::createSphere(), [&](int) { return lit; });
         },
         true},
        {"transparent queue, overlapping",
         [](BatchTest& t) {
             // Blending depends on order, so draws may be joined only where that keeps the
             // picture. The red quads are 0, 5, 10 and 15, the diagonal of the 4 x 4 grid, with
             // four glass ones between each pair.
             auto glass = unlit({1, 1, 1, 0.4f});
             glass->setRenderQueue(RenderQueue::Transparent);
             auto red = unlit({1, 0, 0, 0.5f});
             red->setRenderQueue(RenderQueue::Transparent);
             t.grid(
                 4, Mesh::createQuad(), [&](int i) { return i % 5 ? glass : red; }, 1.6f);
         },
         true},
        {"a property block that forbids batching",
         [](BatchTest& t) {
             auto m = unlit({1, 1, 1});
             auto cube = Mesh::createCube();
             t.grid(4, cube, [&](int) { return m; });
             // Every other cube gets its own colour, while the material they share stays white.
             // The names are unique because the previous case's grid has been destroyed.
             for (int i = 0; i < 16; i += 2) {
                 auto* r = GameObject::find("o" + std::to_string(i))->getComponent<MeshRenderer>();
                 r->propertyBlock().setColor(Shader::propertyToID("_Color"), {1, 0, 1, 1});
             }
         },
         false},
    };
    camera("main", {0, 0, 0});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clearGrid();
        c.build(*this);
        // Set again for each case, since the case before ended with batching off.
        scene.batcher().enabled = true;
        const uint64_t batchedDraws = drawsOfOneFrame();
        // Captured before the next frame draws over it.
        Texture batched = picture();
        scene.batcher().enabled = false;
        const uint64_t separateDraws = drawsOfOneFrame();
        Texture separate = picture();
        // Counts differing pixels, so a mismatch reports one number instead of up to 3072
        // failures. The comparison is exact, with no tolerance for rounding.
        int differing = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) differing += batched.getPixel(x, y) != separate.getPixel(x, y);
        EXPECT_EQ(differing, 0);
        if (c.fewerDraws) {
            EXPECT_LT(batchedDraws, separateDraws);
        }
    }
}

TEST_F(BatchTest, APropertyBlockTintsItsRendererOnly) {
    camera("main", {0, 0, 0});
    auto white = unlit({1, 1, 1});
    auto quad = Mesh::createQuad();
    object("left", quad, white, {-2, 0, 10}, {3, 3, 1});
    MeshRenderer* right = object("right", quad, white, {2, 0, 10}, {3, 3, 1});
    // The colour goes into this renderer's block and not into the material, which the left quad
    // also uses and which must stay white there.
    right->propertyBlock().setColor(Shader::propertyToID("_Color"), {1, 0, 0, 1});
    frame();
    EXPECT_EQ(pixel(kWidth / 2 - 12, kHeight / 2), kWhite);
    EXPECT_EQ(pixel(kWidth / 2 + 12, kHeight / 2), kRed);
}

// A 2 x 2 texture: red and green on top, blue and white below; sprites of it fill an orthographic
// view whose height is 2 units.
class SpriteTest : public BatchTest {
protected:
    SpriteTest() {
        texture = std::make_shared<Texture>(2, 2);
        texture->setPixel(0, 0, kRed);
        texture->setPixel(1, 0, kGreen);
        texture->setPixel(0, 1, kBlue);
        texture->setPixel(1, 1, kWhite);
        // Point filtering returns exact texel colours; blending between neighbours would break the
        // equality checks on pixels.
        texture->setFilterMode(FilterMode::Point);
    }
    // The base SetUp loads the built-in shaders and has to be called by hand, since this one
    // overrides it. The orthographic size is half the view's height, so 48 pixels cover 2 units
    // and one unit is 24 pixels.
    void SetUp() override {
        BatchTest::SetUp();
        Camera* c = camera("main", {0, 0, 0});
        c->orthographic = true;
        c->orthographicSize = 1;
    }
    // A sprite's size is its texture's pixels divided by pixelsPerUnit: 2 texels at 1 give 2
    // units, the height of the view, and at 4 half a unit, or 12 pixels. Each call makes a new
    // Sprite over the shared texture.
    SpriteRenderer* sprite(const std::string& name, Vec3 position, float pixelsPerUnit = 1) {
        auto s = std::make_shared<Sprite>(texture);
        s->setPixelsPerUnit(pixelsPerUnit);
        GameObject* o = GameObject::create(name);
        o->transform()->setPosition(position);
        auto* r = o->addComponent<SpriteRenderer>();
        r->sprite = s;
        return r;
    }
    // The four quarters of the frame: top-left, top-right, bottom-left, bottom-right.
    std::vector<Color32> quarters() {
        // Sampled 4 pixels to each side of the middle, since a square sprite 48 pixels wide leaves
        // 8 columns of the frame free at both sides.
        return {pixel(kWidth / 2 - 4, kHeight / 4), pixel(kWidth / 2 + 4, kHeight / 4),
                pixel(kWidth / 2 - 4, 3 * kHeight / 4), pixel(kWidth / 2 + 4, 3 * kHeight / 4)};
    }
    TexturePtr texture;
};

TEST_F(SpriteTest, SpritesAreTintedAndFlippedAboutTheirPivot) {
    struct Case {
        const char* name;
        bool flipX, flipY;
        Color tint;
        std::vector<Color32> quarters;
    };
    // A tint multiplies channel by channel: yellow leaves red and green alone, turns blue black
    // and white yellow. Flips swap columns or rows in place because the pivot is at the centre.
    const Case cases[] = {
        {"as it is", false, false, Color::white(), {kRed, kGreen, kBlue, kWhite}},
        {"flipped in x", true, false, Color::white(), {kGreen, kRed, kWhite, kBlue}},
        {"flipped in y", false, true, Color::white(), {kBlue, kWhite, kRed, kGreen}},
        {"both", true, true, Color::white(), {kWhite, kBlue, kGreen, kRed}},
        {"tinted yellow", false, false, {1, 1, 0, 1}, {kRed, kGreen, kBlack, kYellow}},
    };
    SpriteRenderer* r = sprite("s", {0, 0, 5});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        r->flipX = c.flipX;
        r->flipY = c.flipY;
        r->color = c.tint;
        frame();
        EXPECT_EQ(quarters(), c.quarters);
    }
}

TEST_F(SpriteTest, PivotAndPixelsPerUnitPlaceTheSprite) {
    SpriteRenderer* r = sprite("s", {0, 0, 5}, 2);  // 1 x 1 units
    r->sprite->setPivot({0, 0});                    // its top-left corner at the origin
    frame();
    // The sprite is 24 pixels wide and each texel 12, starting at the middle of the frame: an
    // offset of 2 falls in the first texel, 22 in the last, and -2 outside.
    EXPECT_EQ(pixel(kWidth / 2 + 2, kHeight / 2 + 2), kRed);
    EXPECT_EQ(pixel(kWidth / 2 + 22, kHeight / 2 + 22), kWhite);
    EXPECT_EQ(pixel(kWidth / 2 - 2, kHeight / 2 - 2), kBlack);
    // The pivot is counted from the top, so the sprite hangs below its position, from y = 0 down
    // to -1, and has no depth.
    EXPECT_EQ(r->bounds(), Bounds::fromMinMax({0, -1, 5}, {1, 0, 5}));
}

TEST_F(SpriteTest, SortingOrderGoesBeforeDistance) {
    SpriteRenderer* nearer = sprite("near", {0, 0, 3});
    SpriteRenderer* farther = sprite("far", {0, 0, 6});
    nearer->color = {0, 0, 0, 1};
    frame();
    // The near sprite is tinted black, so black here means it was drawn last, over the far one.
    EXPECT_EQ(quarters()[0], kBlack) << "back to front with equal orders";
    // The higher order draws later although the sprite is farther away, so its red must appear
    // over the nearer one.
    farther->setSortingOrder(1);
    frame();
    EXPECT_EQ(quarters()[0], kRed);
}

// A sprite draws where its object is in this frame: moved by itself or with its parent.
TEST_F(SpriteTest, MovedSpritesDrawAtTheirNewPlace) {
    GameObject* parent = GameObject::create("parent");
    SpriteRenderer* r = sprite("s", {0, 0, 5}, 4);  // half a unit wide, the view 2 units high
    r->transform()->setParent(parent->transform());
    const float unit = kHeight / 2.0f;
    // No texel is black, so a pixel that is not black is covered by the sprite.
    auto covered = [&](float x) {
        return pixel(kWidth / 2 + static_cast<int>(x * unit), kHeight / 2) != kBlack;
    };
    struct Step {
        const char* name;
        std::function<void()> move;
        float at;  // in units from the middle
    };
    // The moves add up: -1 + 0.75 = -0.25 once the parent has moved, then -1 + 0.5 * 0.75 = -0.625
    // once it is scaled.
    const Step steps[] = {
        {"where it was made", [] {}, 0},
        {"the sprite moved",
         [&] {
             r->transform()->setLocalPosition({0.75f, 0, 5});
         },
         0.75f},
        {"the parent moved",
         [&] {
             parent->transform()->setPosition({-1, 0, 0});
         },
         -0.25f},
        {"the parent scaled",
         [&] {
             parent->transform()->setLocalScale({0.5f, 1, 1});
         },
         -0.625f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.move();
        frame();
        EXPECT_TRUE(covered(step.at));
        // The sprite reaches at most a quarter unit from its centre, so half a unit to either side
        // must be background. This catches a sprite left at its old place or stretched between the
        // two.
        EXPECT_FALSE(covered(step.at + 0.5f));
        EXPECT_FALSE(covered(step.at - 0.5f));
    }
}

TEST_F(SpriteTest, SpritesOfOneTextureShareADraw) {
    // The sprites are separate Sprite objects over one texture, so sharing a draw must depend on
    // the texture and not on the Sprite.
    for (int i = 0; i < 100; ++i) sprite("s" + std::to_string(i), {i * 0.01f - 0.5f, 0, 5}, 4);
    EXPECT_EQ(drawsOfOneFrame(), 1u);
    scene.batcher().enabled = false;
    EXPECT_EQ(drawsOfOneFrame(), 100u);
}

// A run longer than one draw takes goes on in a second draw, and the run after it in the same
// frame follows it in the stream of vertices.
TEST_F(SpriteTest, LongRunsAndTheRunsAfterThemDrawEveryQuad) {
    // Fills one draw exactly; the next sprite, placed to the right where it can be told apart,
    // needs a second.
    for (size_t i = 0; i < GraphicsDevice::maxQuadsPerDraw; ++i) sprite("s", {-0.5f, 0.5f, 5}, 4);
    sprite("last of the run", {0.5f, 0.5f, 5}, 4);
    auto green = std::make_shared<Texture>(1, 1);
    green->setPixel(0, 0, kGreen);
    auto half = std::make_shared<Sprite>(green);
    half->setPixelsPerUnit(2);
    for (int i = 0; i < 2; ++i) sprite("next run", {0.5f, -0.5f, 5})->sprite = half;
    // Two draws for the run of maxQuadsPerDraw + 1 sprites and one for the two green ones, whose
    // different texture starts a new run.
    EXPECT_EQ(drawsOfOneFrame(), 3u);
    // Each sprite is 12 pixels wide: sample the top-left texel of the ones of `texture`.
    EXPECT_EQ(pixel(17, 9), kRed);
    // The last sprite of the run is centred on pixel (44, 12) and spans x 38 to 50 and y 6 to 18.
    // This is the middle of its top left texel, and (47, 15) that of its bottom right one.
    EXPECT_EQ(pixel(41, 9), kRed);
    EXPECT_EQ(pixel(47, 15), kWhite);
    // The centre of the green sprites: 32 + 0.5 * 24 = 44 across and 24 + 0.5 * 24 = 36 down.
    // Vertices read from the wrong place in the stream would leave it another colour.
    EXPECT_EQ(pixel(44, 36), kGreen);
}

}  // namespace
}  // namespace engine::test
