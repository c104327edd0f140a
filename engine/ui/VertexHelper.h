#pragma once

#include <cstddef>
#include <vector>

#include "engine/ui/UIVertex.h"

namespace engine::ui {

// The mesh a graphic fills while it is rebuilt: a list of vertices drawn as quads, every four
// consecutive vertices one quad with corners in order (an unfinished last group is not drawn).
// Reading or writing an index outside 0..currentVertCount()-1 does nothing (reads give a default
// vertex), so a component working on stale indices cannot corrupt memory.
class VertexHelper {
public:
    int currentVertCount() const { return static_cast<int>(vertices_.size()); }
    int currentQuadCount() const { return currentVertCount() / 4; }

    void clear() { vertices_.clear(); }
    void reserve(size_t count) { vertices_.reserve(count); }

    void addVert(const UIVertex& v) { vertices_.push_back(v); }
    void addVert(Vec3 position, Color32 color, Vec2 uv0) {
        UIVertex v;
        v.position = position;
        v.color = color;
        v.uv0 = uv0;
        vertices_.push_back(v);
    }
    // Four vertices, one quad.
    void addUIVertexQuad(const UIVertex (&quad)[4]) {
        for (const UIVertex& v : quad) vertices_.push_back(v);
    }

    // Copies vertex i into `out`.
    void populateUIVertex(UIVertex& out, int i) const {
        out = i >= 0 && i < currentVertCount() ? vertices_[static_cast<size_t>(i)] : UIVertex{};
    }
    void setUIVertex(const UIVertex& v, int i) {
        if (i >= 0 && i < currentVertCount()) vertices_[static_cast<size_t>(i)] = v;
    }

    const std::vector<UIVertex>& vertices() const { return vertices_; }
    // Replaces the whole list (the generator's output, say).
    void assign(const std::vector<UIVertex>& vertices) { vertices_.assign(vertices.begin(), vertices.end()); }

private:
    std::vector<UIVertex> vertices_;
};

}  // namespace engine::ui
