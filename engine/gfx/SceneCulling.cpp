/*
 * Snapshots the registered renderers once, tests that list against each camera, and turns the
 * outcome into visibility calls. While tracking, beginFrame() resets seen_, cull() sets it, and
 * endFrame() compares it with visible_. The pointers cull() gives out lead into the snapshot, so
 * they are good only until endFrame() or the next beginFrame().
 */
#include "engine/gfx/SceneCulling.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/Object.h"
#include "engine/core/World.h"
#include "engine/gfx/Camera.h"
#include "engine/gfx/Frustum.h"
#include "engine/gfx/Renderer.h"

namespace engine {

void SceneCulling::beginFrame(const World& world, bool trackVisibility) {
    tracking_ = trackVisibility;
    renderers_.clear();
    for (Renderer* r : world.engine().renderers()) {
        VisibleRenderer v;
        v.renderer = r;
        v.localToWorld = r->transform()->localToWorldMatrix();
        v.bounds = transformBounds(r->localBounds(), v.localToWorld);
        v.layer = r->gameObject()->layer();
        v.drawable = r->submeshCount() > 0;
        // Untracked, the flags stay as they are, since an enclosing frame may still be gathering
        // them.
        if (tracking_) r->seen_ = false;
        renderers_.push_back(v);
    }
}

void SceneCulling::cull(const Camera& camera, std::vector<const VisibleRenderer*>& out) {
    cull(camera.worldToClipMatrix(), camera.cullingMask, out);
}

void SceneCulling::cull(const Matrix4x4& worldToClip, int cullingMask,
                        std::vector<const VisibleRenderer*>& out) {
    out.clear();
    const Frustum frustum(worldToClip);
    const auto mask = static_cast<unsigned>(cullingMask);
    for (const VisibleRenderer& v : renderers_) {
        // The range check comes before the shift, which is undefined for layers outside 0 to 31;
        // layer 5 tests mask value 32.
        if (!v.drawable || v.layer < 0 || v.layer > 31 || !(mask & (1u << v.layer))) continue;
        if (!v.renderer->alive() || !frustum.intersects(v.bounds)) continue;
        if (tracking_) v.renderer->seen_ = true;
        out.push_back(&v);
    }
}

void SceneCulling::endFrame(World& world) {
    // Destroyed renderers keep their memory until the outermost call ends.
    World::CallScope scope(world);
    changed_.clear();
    if (!tracking_) {
        renderers_.clear();
        return;
    }
    for (const VisibleRenderer& v : renderers_) {
        Renderer* r = v.renderer;
        if (r->seen_ != r->visible_ && r->alive() && r->isActiveAndEnabled()) changed_.emplace_back(r);
    }
    renderers_.clear();  // the calls may destroy what the frame held
    for (auto& ref : changed_) {
        Renderer* r = ref.get();
        // Checked again, as an earlier call in this loop may have destroyed or disabled this
        // renderer.
        if (!r || !r->isActiveAndEnabled() || r->seen_ == r->visible_) continue;
        // Set before the call, so isVisible() already gives the new answer inside it.
        r->visible_ = r->seen_;
        world.sendToObject(*r->gameObject(),
                           r->visible_ ? ObjectCall::BecameVisible : ObjectCall::BecameInvisible);
    }
    changed_.clear();
}

}  // namespace engine
