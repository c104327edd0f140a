#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// A template that cannot be parsed; the message names the template, the node and the fault.
class TemplateError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A component to add: its registered type name and the rest of its JSON object as fields.
struct ComponentSpec {
    std::string type;
    nlohmann::json fields;
};

// Rect transform values; absent ones keep the rect transform's defaults.
struct RectSpec {
    std::optional<Vec2> anchorMin, anchorMax, pivot, sizeDelta, anchoredPosition;
    std::optional<Vec3> localScale;
};

struct TemplateNode {
    std::string name;
    bool active = true;
    std::optional<std::string> tag;
    std::optional<int> layer;
    std::optional<RectSpec> rect;  // present: the object is a UI element with a rect transform
    std::optional<Vec3> position;  // plain transforms only
    std::optional<Vec3> scale;     // plain transforms only
    std::optional<Vec3> rotation;  // Euler angles in degrees
    std::vector<ComponentSpec> components;
    std::vector<TemplateNode> children;

    // A descendant by a relative path of names, "a/b/c"; nullptr when absent.
    const TemplateNode* find(std::string_view path) const;
};

// A hierarchy of scene objects and their components, described in JSON:
//
//   { "name": "LoadingGo", "active": true, "tag": "UI", "layer": 5,
//     "rect": { "anchorMin": [0, 0], "anchorMax": [1, 1], "pivot": [0.5, 0.5],
//               "sizeDelta": [0, 0], "anchoredPosition": [0, 0], "localScale": [1, 1, 1] },
//     "position": [x, y, z], "rotation": [x, y, z], "scale": [x, y, z],
//     "components": [ { "type": "Image", ...fields... } ],
//     "children": [ ...nodes... ] }
//
// Every key is optional except "name" below the root (the root defaults to the template's name);
// a child's name holds no '/', which separates the names of a path.
// "position" and "scale" belong to plain transforms; a node with "rect" uses its fields instead.
// Unknown keys are refused so that a misspelt key does not silently vanish; a top-level
// "template": true marks a file for the packing tool and is ignored here.
class ObjectTemplate {
public:
    ObjectTemplate(std::string name, TemplateNode root) : name_(std::move(name)), root_(std::move(root)) {}

    // Throws TemplateError, and nothing else, for malformed JSON (numbers out of range included),
    // values nested more than a few hundred levels deep anywhere (component fields too), or a
    // node that does not follow the format above.
    static ObjectTemplate parse(std::string_view json, const std::string& name);
    // JSON text under the same nesting bound; every failure is a TemplateError naming `name`.
    static nlohmann::json parseJson(std::string_view json, const std::string& name);
    static ObjectTemplate fromJson(const nlohmann::json& json, const std::string& name);

    const std::string& name() const { return name_; }
    const TemplateNode& root() const { return root_; }

private:
    std::string name_;
    TemplateNode root_;
};

}  // namespace engine
