/*
 * Exercises an image's pixel access, sampling and copying, and the rectangle a sprite cuts from
 * one, using values small enough to work out by hand. The sampling tests mainly go through `quad`,
 * which builds a 2 x 2 image and sets its filter and wrap mode before `sample` is called. The
 * copying tests use images whose pixel values tell where each pixel came from. Refused arguments
 * are expected to throw, and a refused change must leave the image as it was.
 */
#include "engine/gfx/Texture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gfx/Sprite.h"

using namespace engine;

namespace {

// The channels are chosen so that the averages of two or four of these colours used below are
// whole bytes, which lets the bilinear cases compare exactly. Changing one means working out the
// blends in the sampling table again.
constexpr Color32 A{200, 0, 0, 255}, B{0, 100, 0, 255}, C{0, 0, 40, 255}, D{40, 80, 120, 255};

// Row 0 (top): A B; row 1: C D.
Texture quad(FilterMode filter, WrapMode wrap) {
    Texture t(2, 2, {A, B, C, D}, "quad");
    t.setFilterMode(filter);
    t.setWrapMode(wrap);
    return t;
}

struct SampleCase {
    FilterMode filter;
    WrapMode wrap;
    float u, v;
    Color32 expected;
};

}  // namespace

TEST(Texture, RowZeroIsTheTopRowAndPixelsAreRowMajor) {
    Texture t = quad(FilterMode::Point, WrapMode::Clamp);
    EXPECT_EQ(t.getPixel(1, 0), B);
    EXPECT_EQ(t.getPixel(0, 1), C);
    // The index is y * width + x, so (0, 1) in an image two wide is element 2.
    EXPECT_EQ(t.pixels()[1 * 2 + 0], C);
    EXPECT_EQ(Color32::from(t.sample(0.25f, 0.1f)), A);
}

TEST(Texture, SamplesKnownPixelsForEveryFilterAndWrap) {
    using F = FilterMode;
    using W = WrapMode;
    // Half-and-half and four-way averages: red in `all` is (200 + 0 + 0 + 40) / 4 = 60, green (0 +
    // 100 + 0 + 80) / 4 = 45, blue (0 + 0 + 40 + 120) / 4 = 40.
    const Color32 AB{100, 50, 0, 255}, CD{20, 40, 80, 255}, AC{100, 0, 20, 255}, all{60, 45, 40, 255};
    // Repeat drops the whole part of a coordinate before the texel is chosen: u = -0.25 becomes
    // 0.75, and floor(0.75 * 2) = 1 gives B. Bilinear at u = 0 lands at 0 * 2 - 0.5 = -0.5,
    // halfway between texels -1 and 0; Repeat turns -1 into 1 and gives AB, while Clamp turns it
    // into 0 and gives A.
    const SampleCase cases[] = {
        // Point: texel floor(u * w).
        {F::Point, W::Clamp, 0.25f, 0.25f, A},
        {F::Point, W::Clamp, 0.75f, 0.25f, B},
        {F::Point, W::Clamp, 0.49f, 0.51f, C},
        {F::Point, W::Clamp, 0.99f, 0.99f, D},
        {F::Point, W::Clamp, -3.0f, 0.25f, A},
        {F::Point, W::Clamp, 1.5f, 7.0f, D},
        {F::Point, W::Repeat, 1.25f, 0.25f, A},
        {F::Point, W::Repeat, -0.25f, 0.25f, B},
        {F::Point, W::Repeat, 1.75f, -0.25f, D},
        {F::Point, W::Repeat, -10.0f, 2.0f, A},
        // Bilinear: texel centres at (i + 0.5) / w give the texel itself.
        {F::Bilinear, W::Clamp, 0.25f, 0.25f, A},
        {F::Bilinear, W::Clamp, 0.75f, 0.75f, D},
        {F::Bilinear, W::Clamp, 0.5f, 0.25f, AB},
        {F::Bilinear, W::Clamp, 0.5f, 0.75f, CD},
        {F::Bilinear, W::Clamp, 0.25f, 0.5f, AC},
        {F::Bilinear, W::Clamp, 0.5f, 0.5f, all},
        // At the image edge Clamp keeps the edge texel, Repeat blends with the opposite side.
        {F::Bilinear, W::Clamp, 0.0f, 0.25f, A},
        {F::Bilinear, W::Clamp, 1.0f, 0.25f, B},
        {F::Bilinear, W::Clamp, -5.0f, -5.0f, A},
        {F::Bilinear, W::Repeat, 0.0f, 0.25f, AB},
        {F::Bilinear, W::Repeat, 1.0f, 0.25f, AB},
        {F::Bilinear, W::Repeat, 0.0f, 0.0f, all},
        {F::Bilinear, W::Repeat, 2.25f, -0.75f, A},
    };
    for (const SampleCase& c : cases) {
        Texture t = quad(c.filter, c.wrap);
        Color32 got = Color32::from(t.sample(c.u, c.v));
        EXPECT_EQ(got, c.expected) << "filter " << int(c.filter) << " wrap " << int(c.wrap) << " at (" << c.u
                                   << ", " << c.v << ") got " << int(got.r) << "," << int(got.g) << ","
                                   << int(got.b) << "," << int(got.a);
    }
}

TEST(Texture, BilinearWeightsFollowTheDistanceToTexelCentres) {
    Texture t(4, 1, {{0, 0, 0, 255}, {100, 0, 0, 255}, {200, 0, 0, 255}, {40, 0, 0, 0}});
    // u * 4 - 0.5 = 1.25: a quarter of the way from texel 1 to texel 2.
    EXPECT_NEAR(t.sample(1.75f / 4, 0.5f).r * 255, 125.0f, 1e-3);
    // Alpha is interpolated like the colour channels (straight alpha, no premultiplication).
    Color c = t.sample(3.0f / 4, 0.5f);  // halfway between texels 2 and 3
    // Texel 3 has alpha 0 but keeps red 40, so the plain average is (200 + 40) / 2 = 120.
    // Weighting colour by alpha would give 200 instead.
    EXPECT_NEAR(c.r * 255, 120.0f, 1e-3);
    EXPECT_NEAR(c.a * 255, 127.5f, 1e-3);
}

TEST(Texture, NonFiniteCoordinatesReadAnEdgeTexelInsteadOfFaulting) {
    // Converting a NaN, or a float too large for the type, to an integer is undefined in C++, so
    // these values have to be dealt with before a texel index is made from them. Only a finite
    // result is asked for here, not a particular texel.
    const float weird[] = {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(), 1e30f, -1e30f};
    for (FilterMode f : {FilterMode::Point, FilterMode::Bilinear}) {
        for (WrapMode w : {WrapMode::Clamp, WrapMode::Repeat}) {
            Texture t = quad(f, w);
            for (float x : weird) {
                Color c = t.sample(x, x);
                EXPECT_TRUE(std::isfinite(c.r) && std::isfinite(c.a));
            }
        }
    }
}

TEST(Texture, RefusesBadSizesAndOutOfRangeAccess) {
    EXPECT_THROW(Texture(0, 4), std::invalid_argument);
    EXPECT_THROW(Texture(4, -1), std::invalid_argument);
    EXPECT_THROW(Texture(Texture::maxSize + 1, 1), std::invalid_argument);
    // A 2 x 2 image needs exactly four pixels.
    EXPECT_THROW(Texture(2, 2, std::vector<Color32>(3)), std::invalid_argument);

    Texture t(3, 2);
    EXPECT_EQ(t.getPixel(2, 1), Color32{}) << "new textures are transparent black";
    EXPECT_THROW(t.getPixel(3, 0), std::out_of_range);
    EXPECT_THROW(t.getPixel(0, -1), std::out_of_range);
    EXPECT_THROW(t.setPixel(0, 2, A), std::out_of_range);
    EXPECT_THROW(t.setPixels(std::vector<Color32>(5)), std::invalid_argument);
    EXPECT_EQ(t.pixels().size(), 6u) << "a refused setPixels leaves the texture as it was";
}

TEST(Texture, CopyRegionClipsToBothImages) {
    Texture src(3, 3);
    // Red holds x * 10 + y, so a wrongly placed pixel shows which source position it came from.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) src.setPixel(x, y, {uint8_t(x * 10 + y), 0, 0, 255});
    Texture dst(4, 4);
    // A value absent from `src`, so that a write outside the clipped block is noticed.
    dst.fill({9, 9, 9, 9});
    // Block starts one pixel left of src and hangs over dst's right edge.
    dst.copyRegion(src, -1, 1, 3, 2, 2, 0);
    for (int y = 0; y < 4; ++y) {
        for (int x = 0; x < 4; ++x) {
            Color32 expected{9, 9, 9, 9};
            // dst (3, y) takes src (0, y + 1) for y < 2; dst (2, y) would come from src (-1, ...).
            if (x == 3 && y < 2) expected = src.getPixel(0, y + 1);
            EXPECT_EQ(dst.getPixel(x, y), expected) << x << "," << y;
        }
    }
}

TEST(Texture, CopyRegionWithinOneImageCopiesTheOriginalPixels) {
    Texture t(4, 1, {{1, 0, 0, 255}, {2, 0, 0, 255}, {3, 0, 0, 255}, {4, 0, 0, 255}});
    // Source columns 0 to 2 overlap target columns 1 to 3. A plain left-to-right copy would read
    // pixels it had just overwritten and leave 1, 1, 1 instead of 1, 2, 3.
    t.copyRegion(t, 0, 0, 3, 1, 1, 0);
    EXPECT_EQ(t.getPixel(1, 0).r, 1);
    EXPECT_EQ(t.getPixel(2, 0).r, 2);
    EXPECT_EQ(t.getPixel(3, 0).r, 3);
}

TEST(Texture, CopyPixelsFromNeedsTheSameSize) {
    Texture a = quad(FilterMode::Point, WrapMode::Clamp), b(2, 2), c(2, 3);
    b.copyPixelsFrom(a);
    EXPECT_EQ(b.pixels(), a.pixels());
    EXPECT_THROW(c.copyPixelsFrom(a), std::invalid_argument);
}

TEST(Sprite, KeepsItsRectangleInsideTheTexture) {
    auto tex = std::make_shared<Texture>(8, 4, "atlas");
    Sprite s(tex, Rect(2, 1, 4, 2), Vec2(0, 0), "part");
    // Each side is divided by the texture's size: 2 / 8, 1 / 4, 4 / 8 and 2 / 4.
    EXPECT_EQ(s.uvRect(), Rect(0.25f, 0.25f, 0.5f, 0.5f));
    Sprite whole(tex);
    EXPECT_EQ(whole.rect(), Rect(0, 0, 8, 4));
    EXPECT_EQ(whole.pivot(), Vec2(0.5f, 0.5f));

    EXPECT_THROW(Sprite(nullptr), std::invalid_argument);
    EXPECT_THROW(Sprite(nullptr, Rect(0, 0, 1, 1)), std::invalid_argument);
    // In turn: 5 + 4 passes the width of 8, x is negative, 3 + 2 passes the height of 4, and the
    // width is zero.
    for (Rect bad : {Rect(5, 0, 4, 1), Rect(-1, 0, 2, 2), Rect(0, 3, 1, 2), Rect(0, 0, 0, 1)}) {
        EXPECT_THROW(Sprite(tex, bad), std::invalid_argument) << bad.x << "," << bad.y;
    }
}
