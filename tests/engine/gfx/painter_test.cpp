/*
 * Draws into small textures through a Painter and compares the result pixel by pixel, mostly for
 * exact equality. Sources from numbered() have a different colour in each texel, so a matching
 * pixel proves which texel was read; targets from frame() start grey, so an untouched pixel can be
 * told from a drawn one. Rows count downwards from 0, and a pixel is decided by its centre, at
 * +0.5 in both directions. Blending and the Affine2 arithmetic that placements rest on are also
 * checked on their own.
 */
#include "tests/support/Painter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "engine/gfx/Blend.h"

using namespace engine;

namespace {

// Cannot be mistaken for a numbered() texel, whose blue is 0.
constexpr Color32 grey{128, 128, 128, 255};
constexpr Color32 red{255, 0, 0, 255};

// Goes through to_string because a uint8_t sent to a stream prints as a character.
std::string str(Color32 c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," +
           std::to_string(c.a);
}

// Every texel different: red = 10 * column + 1, green = 10 * row + 1.
TexturePtr numbered(int w, int h, FilterMode filter = FilterMode::Point) {
    // 10 * x + 1 fits a byte up to x = 25, which gives 251. A source wider or higher than 26 would
    // wrap and repeat colours.
    auto t = std::make_shared<Texture>(w, h, "numbered");
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) t->setPixel(x, y, {uint8_t(10 * x + 1), uint8_t(10 * y + 1), 0, 255});
    // Point by default, since the exact comparisons need texels that are not mixed with their
    // neighbours.
    t->setFilterMode(filter);
    return t;
}

Texture frame(int w, int h) {
    Texture t(w, h, "frame");
    t.fill(grey);
    return t;
}

}  // namespace

// Colours are not premultiplied, so the weighted sum is divided by the resulting alpha. In the
// fifth case that alpha is 0.25 + 0.502 * 0.75 = 0.6265, stored as 160, and the colour is 0.25 /
// 0.6265 = 0.399, stored as 102.
TEST(Blend, SourceOverWithStraightAlpha) {
    struct Case {
        Color32 dst;
        Color src;
        Color32 expected;
    } cases[] = {
        {{0, 0, 255, 255}, {0.2f, 0.4f, 0.6f, 1}, {51, 102, 153, 255}},  // opaque source replaces
        {{1, 2, 3, 4}, {1, 1, 1, 0}, {1, 2, 3, 4}},                      // transparent source keeps
        {{0, 0, 255, 255}, {1, 0, 0, 0.5f}, {128, 0, 128, 255}},         // half red over opaque blue
        {{0, 0, 0, 0}, {1, 0, 0, 0.5f}, {255, 0, 0, 128}},               // over nothing: colour kept
        {{0, 0, 0, 128}, {1, 1, 1, 0.25f}, {102, 102, 102, 160}},        // a = .25 + (128/255) .75
        {{255, 255, 255, 255}, {0, 0, 0, 0.2f}, {204, 204, 204, 255}},
    };
    for (const Case& c : cases) {
        Color32 got = blendSourceOver(c.dst, c.src);
        EXPECT_EQ(got, c.expected) << "got " << str(got) << ", expected " << str(c.expected);
    }
}

TEST(Painter, FillRectTouchesPixelsWhoseCentresAreInside) {
    struct Case {
        Rect rect;
        int x0, y0, x1, y1;  // expected half-open pixel block
    } cases[] = {
        {{1, 1, 2, 1}, 1, 1, 3, 2},
        {{1.5f, 0.5f, 2, 1}, 1, 0, 3, 1},        // centres 1.5 and 2.5 are inside, 3.5 is not
        {{0.6f, 0, 1, 1}, 1, 0, 2, 1},           // centre 0.5 is left of 0.6
        {{-10, -10, 100, 100}, 0, 0, 6, 4},      // clipped to the target
        {{2.2f, 1.2f, 0.2f, 0.2f}, 0, 0, 0, 0},  // holds no centre
        {{3, 1, -2, 1}, 0, 0, 0, 0},             // negative size is empty
    };
    for (const Case& c : cases) {
        // A fresh target for each case, so that no earlier rectangle shows through.
        Texture t = frame(6, 4);
        Painter canvas(t);
        canvas.fillRect(c.rect, Color(1, 0, 0));
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 6; ++x) {
                // A block of 0, 0, 0, 0 contains no pixel, so the empty rectangles expect the
                // whole target to stay grey.
                bool inside = x >= c.x0 && x < c.x1 && y >= c.y0 && y < c.y1;
                EXPECT_EQ(t.getPixel(x, y), inside ? red : grey)
                    << "rect " << c.rect.x << "," << c.rect.y << " pixel " << x << "," << y;
            }
    }
}

TEST(Painter, ScaledImageIsCheckedPixelByPixel) {
    // 3x2 source stretched onto 7x5 destination pixels at (2, 1), point sampled.
    TexturePtr src = numbered(3, 2);
    Texture t = frame(10, 8);
    Painter canvas(t);
    Rect dest(2, 1, 7, 5);
    canvas.drawImage(*src, Rect(0, 0, 3, 2), dest);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 10; ++x) {
            Color32 expected = grey;
            // For x = 4 the column is floor(2.5 / 7 * 3) = floor(1.07) = 1. At y = 3 the centre
            // falls exactly on the border between the source rows, 2.5 / 5 * 2 = 1, and belongs to
            // row 1.
            if (x >= 2 && x < 9 && y >= 1 && y < 6) {
                // The pixel centre's position in the destination, scaled to source pixels.
                int sx = int(std::floor((x + 0.5 - 2) / 7.0 * 3)),
                    sy = int(std::floor((y + 0.5 - 1) / 5.0 * 2));
                expected = src->getPixel(sx, sy);
            }
            EXPECT_EQ(t.getPixel(x, y), expected) << x << "," << y << " got " << str(t.getPixel(x, y));
        }
    }
}

TEST(Painter, IntegerScaleRepeatsEachTexel) {
    TexturePtr src = numbered(2, 2);
    Texture t = frame(6, 6);
    Painter(t).drawImage(*src, Rect(0, 0, 2, 2), Rect(1, 1, 4, 4));
    // Each texel covers 2 x 2 pixels: columns 1 and 2 show texel 0, columns 3 and 4 show texel 1.
    for (int y = 1; y < 5; ++y)
        for (int x = 1; x < 5; ++x) EXPECT_EQ(t.getPixel(x, y), src->getPixel((x - 1) / 2, (y - 1) / 2));
    EXPECT_EQ(t.getPixel(0, 0), grey);
    EXPECT_EQ(t.getPixel(5, 5), grey);
}

TEST(Painter, BilinearMagnificationBlendsNeighbouringTexels) {
    // No filter is set here, so the test relies on a new texture being bilinear.
    auto src = std::make_shared<Texture>(2, 1, std::vector<Color32>{{0, 0, 0, 255}, {255, 0, 0, 255}});
    Texture t = frame(4, 1);
    Painter(t).drawImage(*src, Rect(0, 0, 2, 1), Rect(0, 0, 4, 1));
    // Centres map to u*2 - 0.5 = -0.25, 0.25, 0.75, 1.25 texels; the ends clamp.
    const int expectedRed[] = {0, 64, 191, 255};
    // A quarter of the way from black to red is 0.25 * 255 = 63.75, rounded to 64; three quarters
    // is 191.25, rounded to 191.
    for (int x = 0; x < 4; ++x) EXPECT_EQ(t.getPixel(x, 0).r, expectedRed[x]) << x;
}

TEST(Painter, SpriteDrawsItsSubRectangleOnly) {
    TexturePtr atlas = numbered(4, 4);
    Sprite sprite(atlas, Rect(2, 1, 2, 2));
    Texture t = frame(4, 4);
    Painter(t).drawSprite(sprite, Rect(0, 0, 2, 2));
    // The sprite's rectangle counts rows the same way as getPixel, so pixel (0, 0) shows atlas
    // texel (2, 1).
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(t.getPixel(x, y), atlas->getPixel(2 + x, 1 + y));
    EXPECT_EQ(t.getPixel(2, 0), grey);
}

TEST(Painter, RotatedPlacementMovesEveryTexel) {
    TexturePtr src = numbered(4, 4);
    Texture t = frame(4, 4);
    // A quarter turn about the centre; with y down that is clockwise on screen.
    Painter(t).drawImage(*src, Rect(0, 0, 4, 4), Rect(0, 0, 4, 4), Affine2::rotation(90, {2, 2}));
    // Texel (0, 0) has its centre 1.5 left of and 1.5 above the pivot. The turn takes it to 1.5
    // right and 1.5 above, which is pixel (3, 0).
    for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
            EXPECT_EQ(t.getPixel(3 - sy, sx), src->getPixel(sx, sy)) << sx << "," << sy;
}

TEST(Painter, GeneralQuadTilesWithRepeatAndTintsAndBlends) {
    TexturePtr src = numbered(2, 1);
    src->setWrapMode(WrapMode::Repeat);
    Texture t = frame(8, 1);
    // Two tiles across the whole width: u = x / 4.
    Painter(t).drawTexture(*src, Rect(0, 0, 2, 1), Affine2::scaling(0.25f, 1.0f));
    // At x = 5, u is 5.5 / 4 = 1.375. Repeat wraps that to 0.375, which is texel 0 of 2, as (5 /
    // 2) % 2 says.
    for (int x = 0; x < 8; ++x) EXPECT_EQ(t.getPixel(x, 0), src->getPixel((x / 2) % 2, 0)) << x;

    auto white = std::make_shared<Texture>(1, 1, std::vector<Color32>{{255, 255, 255, 255}});
    Texture blue(2, 1);
    blue.fill({0, 0, 255, 255});
    // A white texel times the tint is the tint itself, so this is the half red over blue of the
    // Blend test. The second pixel lies outside the destination and keeps its blue.
    Painter(blue).drawImage(*white, Rect(0, 0, 1, 1), Rect(0, 0, 1, 1), Color(1, 0, 0, 0.5f));
    EXPECT_EQ(blue.getPixel(0, 0), (Color32{128, 0, 128, 255}));
    EXPECT_EQ(blue.getPixel(1, 0), (Color32{0, 0, 255, 255}));
}

TEST(Painter, ClipLimitsEveryPrimitive) {
    TexturePtr src = numbered(2, 2);
    Texture t = frame(8, 8);
    Painter canvas(t);
    canvas.setClip(Rect(2, 3, 3, 2));
    canvas.fillRect(Rect(0, 0, 8, 8), Color(0, 1, 0));
    canvas.drawImage(*src, Rect(0, 0, 2, 2), Rect(0, 0, 8, 8));
    // The turned rectangle takes the transformed path, which must respect the clip as the upright
    // calls do. It is half transparent, yet the result cannot be grey, as the image below it has
    // almost no red or green.
    canvas.fillRect(Rect(0, 0, 8, 8), Affine2::rotation(10, {4, 4}), Color(0, 0, 1, 0.5f));
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x) {
            bool inClip = x >= 2 && x < 5 && y >= 3 && y < 5;
            // The clip holds columns 2 to 4 and rows 3 and 4.
            EXPECT_EQ(t.getPixel(x, y) != grey, inClip) << x << "," << y;
        }
    canvas.resetClip();
    canvas.clear(Color::clear());
    EXPECT_EQ(t.getPixel(0, 0), Color32{});
}

// The inputs are a destination without width, transforms that cannot be inverted, and values that
// are not finite. All share one target, which must still be wholly grey at the end.
TEST(Painter, DegenerateInputDrawsNothing) {
    TexturePtr src = numbered(2, 2);
    Texture t = frame(4, 4);
    Painter canvas(t);
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    canvas.drawImage(*src, Rect(0, 0, 2, 2), Rect(0, 0, 0, 4));
    canvas.drawImage(*src, Rect(0, 0, 2, 2), Rect(0, 0, 4, 4), Affine2::scaling(0, 1));
    canvas.drawImage(*src, Rect(0, 0, 2, 2), Rect(nan, 0, 4, 4));
    // An infinite width is not clipped to the target as an oversized finite one is; nothing is
    // drawn.
    canvas.fillRect(Rect(0, 0, inf, 4), Color(1, 0, 0));
    canvas.fillRect(Rect(0, 0, 4, 4), Affine2::scaling(nan, 1), Color(1, 0, 0));
    canvas.drawTexture(*src, Rect(0, 0, 1, 1), Affine2{0, 0, 0, 0, 0, 0});
    for (Color32 p : t.pixels()) EXPECT_EQ(p, grey);
}

TEST(Painter, DrawingATextureIntoItselfUsesItsOriginalPixels) {
    TexturePtr t = numbered(4, 1);
    // A snapshot taken before drawing, because t is both source and target.
    Texture before = *t;
    Painter(*t).drawImage(*t, Rect(0, 0, 2, 1), Rect(2, 0, 2, 1));
    EXPECT_EQ(t->getPixel(2, 0), before.getPixel(0, 0));
    EXPECT_EQ(t->getPixel(3, 0), before.getPixel(1, 0));
}

TEST(Affine2, ComposesRightToLeftAndInverts) {
    Affine2 moveThenScale = Affine2::scaling(2, 3) * Affine2::translation(1, 1);
    // The right factor acts first: (0, 0) moves to (1, 1) and is then scaled to (2, 3). The other
    // order would give (1, 1).
    EXPECT_EQ(moveThenScale.apply({0, 0}), Vec2(2, 3));
    Affine2 m = Affine2::rotation(30, {5, 7}) * moveThenScale;
    Vec2 p = m.inverse()->apply(m.apply({3, -4}));
    EXPECT_NEAR(p.x, 3, 1e-5);
    EXPECT_NEAR(p.y, -4, 1e-5);
    // (4, 4) is the centre of the first rectangle, so it must land on the centre of the second.
    EXPECT_EQ(Affine2::rectToRect(Rect(2, 2, 4, 4), Rect(0, 0, 1, 2)).apply({4, 4}), Vec2(0.5f, 1));
    // Scaling y by 0 loses a dimension, so there is no inverse and the result tests as false.
    EXPECT_FALSE(Affine2::scaling(1, 0).inverse());
}
