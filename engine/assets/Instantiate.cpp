/*
 * Turns a template's node tree into live scene objects in two passes. The first only looks up the
 * component types; the second creates the objects, parent before child, and runs the factories on
 * them. The builder notes the root as soon as it exists, which lets instantiate() destroy a partly
 * built hierarchy when the second pass throws.
 */
#include "engine/assets/Instantiate.h"

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/core/RectTransform.h"
#include "engine/core/World.h"

namespace engine {

namespace {

// The root comes with an empty parent path and yields just its name; a node "Icon" below
// "Panel/Button" yields "Panel/Button/Icon".
std::string childPath(const std::string& parentPath, const TemplateNode& node) {
    return parentPath.empty() ? node.name : parentPath + "/" + node.name;
}

class Builder {
public:
    Builder(const ObjectTemplate& t, const ComponentFactoryRegistry& registry, World& world)
        : template_(t), registry_(registry), world_(world) {}

    // Has to run over the whole tree before build(), which dereferences the result of find()
    // without testing it for null.
    void checkTypes(const TemplateNode& node, const std::string& parentPath) const {
        std::string path = childPath(parentPath, node);
        for (const auto& c : node.components) {
            if (!registry_.contains(c.type)) fail(path, "no component factory for type '" + c.type + "'");
        }
        for (const auto& child : node.children) checkTypes(child, path);
    }

    GameObject* build(const TemplateNode& node, Transform* parent, const std::string& parentPath,
                      bool isRoot) {
        std::string path = childPath(parentPath, node);
        GameObject* object = world_.create(node.name, parent, node.rect.has_value());
        // Noted before any later step can throw, so that the catch in instantiate() has something
        // to destroy.
        if (isRoot) root_ = object;
        // The root stays inactive until the whole hierarchy exists; below it, each object takes its
        // own flag at once, since nothing below an inactive root wakes up.
        object->setActive(isRoot ? false : node.active);
        if (node.tag) object->setTag(*node.tag);
        if (node.layer) object->setLayer(*node.layer);
        applyTransform(node, *object->transform());

        // Factories run in template order, with the node's tag, layer and transform already
        // applied but its children not yet created.
        for (const auto& spec : node.components) {
            try {
                (*registry_.find(spec.type))(*object, spec.fields);
            } catch (const std::exception& e) {
                // Adds the node's path and the component type to the message. Something thrown
                // that is not a std::exception passes by unchanged, and instantiate() still cleans
                // up after it.
                fail(path, "component '" + spec.type + "': " + e.what());
            }
        }
        for (const auto& child : node.children) build(child, object->transform(), path, false);
        return object;
    }

    // The root made so far, for clean-up after a failure.
    GameObject* root() const { return root_; }

private:
    static void applyTransform(const TemplateNode& node, Transform& transform) {
        if (node.rotation) {
            transform.setLocalRotation(Quat::euler(node.rotation->x, node.rotation->y, node.rotation->z));
        }
        if (node.rect) {
            // The cast relies on build() having passed node.rect.has_value() to create(), so that
            // a node with a rect has a RectTransform.
            auto& rect = static_cast<RectTransform&>(transform);
            const RectSpec& r = *node.rect;
            if (r.anchorMin) rect.setAnchorMin(*r.anchorMin);
            if (r.anchorMax) rect.setAnchorMax(*r.anchorMax);
            if (r.pivot) rect.setPivot(*r.pivot);
            if (r.sizeDelta) rect.setSizeDelta(*r.sizeDelta);
            if (r.anchoredPosition) rect.setAnchoredPosition(*r.anchoredPosition);
            if (r.localScale) rect.setLocalScale(*r.localScale);
            // The template parser refuses "position" and "scale" beside "rect", so a parsed node
            // loses nothing by returning here.
            return;
        }
        if (node.position) transform.setLocalPosition(*node.position);
        if (node.scale) transform.setLocalScale(*node.scale);
    }

    [[noreturn]] void fail(const std::string& path, const std::string& what) const {
        throw TemplateError("template '" + template_.name() + "': " + path + ": " + what);
    }

    const ObjectTemplate& template_;
    const ComponentFactoryRegistry& registry_;
    World& world_;
    GameObject* root_ = nullptr;
};

}  // namespace

GameObject* instantiate(const ObjectTemplate& objectTemplate, const ComponentFactoryRegistry& registry,
                        World& world, Transform* parent) {
    Builder builder(objectTemplate, registry, world);
    builder.checkTypes(objectTemplate.root(), "");
    GameObject* root = nullptr;
    try {
        root = builder.build(objectTemplate.root(), parent, "", true);
    } catch (...) {
        // Still null when creating the root object itself threw; then there is nothing to destroy.
        if (builder.root()) world.destroyImmediate(builder.root());
        throw;
    }
    if (objectTemplate.root().active) root->setActive(true);
    return root;
}

GameObject* instantiate(const ObjectTemplate& objectTemplate, const ComponentFactoryRegistry& registry,
                        Transform* parent) {
    World& world = parent ? parent->gameObject()->world() : Engine::current().world();
    return instantiate(objectTemplate, registry, world, parent);
}

}  // namespace engine
