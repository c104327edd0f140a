/*
 * Follows render targets between in use and free: get() hands one out, release() makes it
 * reusable, clear() drops the free ones. Comparing pointers tells a reused target from a new one.
 */
#include <gtest/gtest.h>

#include "engine/gfx/RenderTexturePool.h"

using namespace engine;

TEST(RenderTexturePool, ReusesAReleasedTargetOfTheSameSizeAndDepth) {
    RenderTexturePool pool;
    RenderTexturePtr a = pool.get(64, 32);
    EXPECT_EQ(a->width(), 64);
    EXPECT_EQ(a->height(), 32);
    EXPECT_FALSE(a->hasDepth());
    // Changed from what the pool hands out, so the later reuse has to reset both modes.
    a->setFilterMode(FilterMode::Point);
    a->setWrapMode(WrapMode::Repeat);
    RenderTexture* first = a.get();

    RenderTexturePtr b = pool.get(64, 32);
    EXPECT_NE(b.get(), first) << "a target in use is never handed out twice";
    pool.release(a);
    pool.release(b);
    EXPECT_EQ(pool.freeCount(), 2u);

    EXPECT_NE(pool.get(32, 64).get(), first) << "other size: a new target";
    EXPECT_TRUE(pool.get(64, 32, true)->hasDepth()) << "other depth flag: a new target";
    RenderTexturePtr again = pool.get(64, 32);
    EXPECT_TRUE(again.get() == first || again.get() == b.get());
    EXPECT_EQ(again->filterMode(), FilterMode::Bilinear);
    EXPECT_EQ(again->wrapMode(), WrapMode::Clamp);
    EXPECT_EQ(pool.freeCount(), 1u);
    // The 32x64 and the depth target still count although their pointers were dropped at once:
    // only release() ends use. The third is again.
    EXPECT_EQ(pool.inUseCount(), 3u);
}

TEST(RenderTexturePool, RefusesTargetsItDidNotHandOutOrAlreadyGotBack) {
    RenderTexturePool pool, other;
    RenderTexturePtr t = pool.get(8, 8);
    EXPECT_THROW(other.release(t), std::invalid_argument);
    EXPECT_THROW(pool.release(std::make_shared<RenderTexture>(8, 8)), std::invalid_argument);
    pool.release(t);
    // Accepting it twice would list one target as free twice, and two callers could then share it.
    EXPECT_THROW(pool.release(t), std::invalid_argument);
    EXPECT_NO_THROW(pool.release(nullptr));
    EXPECT_EQ(pool.freeCount(), 1u);
}

TEST(RenderTexturePool, ClearDropsOnlyReleasedTargets) {
    RenderTexturePool pool;
    RenderTexturePtr kept = pool.get(4, 4);
    pool.release(pool.get(4, 4));
    pool.clear();
    EXPECT_EQ(pool.freeCount(), 0u);
    EXPECT_EQ(pool.inUseCount(), 1u);
    pool.release(kept);
    // clear() did not forget the target in use, so it could be released and comes back here.
    EXPECT_EQ(pool.get(4, 4), kept);
}
