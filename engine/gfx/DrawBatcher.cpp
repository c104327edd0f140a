/*
 * Draws a sorted list of items with fewer device calls by joining neighbours that can share one.
 * draw() picks the items of the wanted queues, grows a run from each, and hands runs of two or
 * more to drawRun(); single items, and runs that could not be drawn together, go through
 * drawAlone(). Only adjacent items are joined, so the list's order is kept.
 */
#include "engine/gfx/DrawBatcher.h"

#include <string>

#include "engine/core/GameObject.h"
#include "engine/core/Guard.h"
#include "engine/gfx/Graphics.h"
#include "engine/gfx/Material.h"
#include "engine/gfx/Renderer.h"
#include "engine/gfx/SceneCulling.h"

namespace engine {

namespace {

bool wanted(const DrawItem& item, bool opaque, bool transparent) {
    return RenderQueue::isTransparent(item.queue) ? transparent : opaque;
}

}  // namespace

// Only single-pass materials share draws: with more passes, drawing pass by pass instead of
// object by object would change what blends over what.
DrawBatcher::Kind DrawBatcher::kindOf(const DrawItem& item) {
    const Renderer& r = *item.renderer->renderer;
    // The null tests must stay ahead of passCount(), which is called through the material.
    if (!item.material || !item.material->shader() || item.material->passCount() != 1 || !r.alive())
        return Kind::Alone;
    if (r.instancedMesh()) return Kind::Instanced;
    if (r.quadTexture()) return Kind::Quads;
    return Kind::Alone;
}

// `shared` is the first item's mesh or quad texture, as `kind` says.
bool DrawBatcher::sameRun(const DrawItem& first, const DrawItem& next, Kind kind, const void* shared) {
    // The pass count needs no second test here: the material is the same one kindOf() accepted for
    // the first item.
    if (next.material != first.material || next.submesh != first.submesh) return false;
    const Renderer& b = *next.renderer->renderer;
    if (!b.alive()) return false;
    if (kind == Kind::Instanced) return b.instancedMesh() == shared;
    return b.quadTexture() == shared;
}

void DrawBatcher::draw(const std::vector<DrawItem>& items, bool opaque, bool transparent, Log& log) {
    const size_t n = items.size();
    for (size_t i = 0; i < n;) {
        const DrawItem& item = items[i];
        if (!wanted(item, opaque, transparent) || !item.renderer->renderer->alive()) {
            ++i;
            continue;
        }
        const Kind kind = enabled ? kindOf(item) : Kind::Alone;
        size_t end = i + 1;
        if (kind != Kind::Alone) {
            const Renderer& r = *item.renderer->renderer;
            const void* shared = kind == Kind::Instanced ? static_cast<const void*>(r.instancedMesh())
                                                         : static_cast<const void*>(r.quadTexture());
            // A run ends at the first item that differs or is not wanted. With meshes A A B A the
            // runs are 2, 1 and 1 long: the last A is not pulled forward past B.
            while (end < n && wanted(items[end], opaque, transparent) &&
                   sameRun(item, items[end], kind, shared))
                ++end;
        }
        if (end - i < 2 || !drawRun(&items[i], end - i, kind)) {
            for (size_t k = i; k < end; ++k) drawAlone(items[k], log);
        }
        i = end;
    }
}

// False when nothing was drawn: the caller draws the items one by one, which also reports any
// of them that cannot draw.
bool DrawBatcher::drawRun(const DrawItem* items, size_t count, Kind kind) {
    const Renderer& first = *items[0].renderer->renderer;
    try {
        if (kind == Kind::Instanced) {
            matrices_.resize(count);
            for (size_t k = 0; k < count; ++k) matrices_[k] = items[k].renderer->localToWorld;
            return Graphics::drawMeshInstanced(*first.instancedMesh(), matrices_.data(), count,
                                               items[0].material, items[0].submesh);
        }
        GraphicsDevice* device = GraphicsDevice::current();
        // True without a device stops draw() from trying the same items one by one.
        if (!device) return true;
        const StreamedQuads quads = writeQuads(*device, items, count);
        if (quads.count == 0) return false;
        // One renderer can draw for the whole run because all its items share the material and the
        // quad texture.
        first.drawQuads(quads, items[0].material);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// Straight into the device's stream buffer when it can be mapped, else gathered and copied.
StreamedQuads DrawBatcher::writeQuads(GraphicsDevice& device, const DrawItem* items, size_t count) {
    // Four vertices are reserved per item, so three items start at vertices 0, 4 and 8.
    auto append = [items, count](QuadVertex* out) {
        for (size_t k = 0; k < count; ++k)
            items[k].renderer->renderer->appendQuad(items[k].renderer->localToWorld, out + k * 4);
    };
    if (QuadVertex* mapped = device.mapQuads(count)) {
        try {
            append(mapped);
        } catch (...) {
            // Unmapped before the exception leaves, so the stream buffer does not stay mapped;
            // drawRun() then turns a std::exception into false.
            device.unmapQuads();
            throw;
        }
        return device.unmapQuads();
    }
    // Sized in vertices, while the device call below takes the number of quads.
    quads_.resize(count * 4);
    append(quads_.data());
    return device.writeQuads(quads_.data(), count);
}

void DrawBatcher::drawAlone(const DrawItem& item, Log& log) {
    const Renderer& r = *item.renderer->renderer;
    if (!r.alive()) return;
    guardedCall(
        log, [&r] { return std::string(r.typeName()) + " on \"" + r.gameObject()->name() + "\""; },
        [&] { r.drawSubmesh(item.renderer->localToWorld, item.material, item.submesh); });
}

}  // namespace engine
