/*
 * Turns JSON text, or a JSON value built by the caller, into a tree of TemplateNode. Nesting is
 * measured first, on the text before it is parsed and on the value before it is walked, because
 * later steps recurse. One Parser then descends from the root, handing each child its parent's
 * path so that a message can name the place of the fault. Exceptions of the JSON library leave as
 * TemplateError. Lookup by path works on the finished tree alone.
 */
#include "engine/assets/ObjectTemplate.h"

#include <utility>
#include <vector>

#include "engine/assets/JsonReader.h"

namespace engine {

namespace {

using nlohmann::json;

// The root counts as 0, so a chain of 257 nodes passes and the 258th is refused. That one sits at
// JSON level 515, still within maxJsonDepth.
constexpr int maxDepth = 256;
// Any JSON value, component fields included: deeper text is refused before it is parsed, since
// copying or comparing a value recurses once per level. Well above what maxDepth nodes need (two
// levels each: an object inside a "children" array), so that the node limit speaks first.
constexpr int maxJsonDepth = 1000;

std::string nestedTooDeep() {
    return "values nested deeper than " + std::to_string(maxJsonDepth) + " levels";
}

// Bracket depth of JSON text, outside strings; stops as soon as the limit is passed.
bool textNestsTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is skipped, so an escaped quote does not end the
            // string: in "a\"[" the bracket remains string content and is not counted.
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > maxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            // Closers are not matched with their openers. Text such as "[}" is left for
            // json::parse to refuse, and up to that first wrong bracket the count is exact.
            --depth;
        }
    }
    return false;
}

// The same for a value built by the caller, without recursion.
bool valueNestsTooDeep(const json& root) {
    std::vector<std::pair<const json*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        // Copied out of the vector, since pop_back and the emplace_back below would leave a
        // reference dangling.
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (!value->is_structured()) continue;
        // Tested for arrays and objects only, with the root as level 1, so the result agrees with
        // the bracket count of the same value as text.
        if (depth > maxJsonDepth) return true;
        for (const json& child : *value) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

class Parser {
public:
    explicit Parser(const std::string& templateName)
        : templateName_(templateName),
          reader_(JsonReader::raising<TemplateError>("template '" + templateName + "'")) {}

    TemplateNode node(const json& j, const std::string& parentPath, bool isRoot, int depth) const {
        // The node's own name is not known yet, so faults up to setPlace are reported at the
        // parent.
        if (!j.is_object()) reader_.fail(parentPath, "a node must be a JSON object");
        if (depth > maxDepth)
            reader_.fail(parentPath, "nodes nested deeper than " + std::to_string(maxDepth));

        JsonFields f(reader_, j, parentPath);
        TemplateNode n;
        if (std::optional<std::string> name = f.optional<std::string>("name")) {
            n.name = std::move(*name);
        } else if (isRoot) {
            n.name = templateName_;
        } else {
            f.fail("a child node needs a \"name\"");
        }
        // find() and scene paths read '/' as a separator: such a child could never be found.
        if (!isRoot && n.name.find('/') != std::string::npos)
            f.fail("the child name \"" + n.name + "\" holds '/', which separates the names of a path");
        // With parent "Main/Panel" and name "Title" the place becomes "Main/Panel/Title". It
        // begins with the root's name, which a path given to the root's find() leaves out.
        f.setPlace(parentPath.empty() ? n.name : parentPath + "/" + n.name);
        if (isRoot) f.skip("template");  // a flag for the packing tool

        n.active = f.get("active", true);
        n.tag = f.optional<std::string>("tag");
        n.layer = f.within<int>("layer", 0, 31);
        if (std::optional<JsonFields> r = f.object("rect")) n.rect = rect(*r);
        n.position = f.optional<Vec3>("position");
        n.rotation = f.optional<Vec3>("rotation");
        n.scale = f.optional<Vec3>("scale");
        const json* components = f.array("components");
        const json* children = f.array("children");
        // Must follow the last key read: a key added to the format has to be asked for above this
        // line, or it counts as unknown.
        f.done();
        // "rotation" stays allowed beside "rect".
        if (n.rect && (n.position || n.scale)) {
            f.fail(
                "\"position\" and \"scale\" belong to plain transforms; a node with \"rect\" uses "
                "\"anchoredPosition\" and \"localScale\"");
        }
        if (components) {
            for (const auto& c : *components) n.components.push_back(component(c, f.place()));
        }
        if (children) {
            // Recursion is bounded by the depth check at the top of node(); the order of the array
            // is kept.
            for (const auto& c : *children) n.children.push_back(node(c, f.place(), false, depth + 1));
        }
        return n;
    }

private:
    static RectSpec rect(JsonFields& f) {
        RectSpec r;
        r.anchorMin = f.optional<Vec2>("anchorMin");
        r.anchorMax = f.optional<Vec2>("anchorMax");
        r.pivot = f.optional<Vec2>("pivot");
        r.sizeDelta = f.optional<Vec2>("sizeDelta");
        r.anchoredPosition = f.optional<Vec2>("anchoredPosition");
        r.localScale = f.optional<Vec3>("localScale");
        f.done();
        return r;
    }

    // `where` is the path of the owning node, as a component has no name of its own. Its other
    // fields are kept unchecked, so a misspelt one is not refused here.
    ComponentSpec component(const json& j, const std::string& where) const {
        if (!j.is_object()) reader_.fail(where, "a component must be a JSON object");
        auto type = j.find("type");
        if (type == j.end() || !type->is_string() || type->get_ref<const std::string&>().empty()) {
            reader_.fail(where, "a component needs a \"type\" string");
        }
        ComponentSpec spec{type->get<std::string>(), j};
        // {"type": "Image", "size": 2} becomes type "Image" with fields {"size": 2}. Only the copy
        // in `spec` loses the key.
        spec.fields.erase("type");
        return spec;
    }

    // A reference: the string given to the constructor must outlive the parser, as the `name`
    // argument of fromJson does.
    const std::string& templateName_;
    JsonReader reader_;
};

}  // namespace

// An empty path gives this node itself, and of several children with the same name the first wins.
// The pointer leads into this tree and lasts only while the tree is neither changed nor destroyed.
const TemplateNode* TemplateNode::find(std::string_view path) const {
    const TemplateNode* current = this;
    while (!path.empty()) {
        size_t slash = path.find('/');
        std::string_view part = path.substr(0, slash);
        const TemplateNode* next = nullptr;
        for (const auto& child : current->children) {
            if (child.name == part) {
                next = &child;
                break;
            }
        }
        if (!next) return nullptr;
        current = next;
        // The last name needs its own case: npos + 1 wraps to 0, so substr would return the same
        // name again. For "a/b" the path goes "a/b", "b", empty.
        path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
    }
    return current;
}

nlohmann::json ObjectTemplate::parseJson(std::string_view text, const std::string& name) {
    if (textNestsTooDeep(text)) throw TemplateError("template '" + name + "': " + nestedTooDeep());
    try {
        return json::parse(text);
    } catch (const json::exception& e) {
        // Syntax errors and numbers out of range alike. Drop the library's
        // "[json.exception.parse_error.101] " prefix; the rest names line and column.
        std::string what = e.what();
        if (auto end = what.find("] "); what.starts_with("[json.") && end != std::string::npos) {
            what = what.substr(end + 2);
        }
        throw TemplateError("template '" + name + "': malformed JSON: " + what);
    }
}

ObjectTemplate ObjectTemplate::parse(std::string_view text, const std::string& name) {
    return fromJson(parseJson(text, name), name);
}

ObjectTemplate ObjectTemplate::fromJson(const nlohmann::json& j, const std::string& name) {
    // Has to come before the parser, which copies component values, a recursive step.
    if (valueNestsTooDeep(j)) throw TemplateError("template '" + name + "': " + nestedTooDeep());
    Parser parser(name);
    try {
        return ObjectTemplate(name, parser.node(j, "", true, 0));
    } catch (const TemplateError&) {
        throw;
    } catch (const json::exception& e) {
        throw TemplateError("template '" + name + "': " + e.what());
    }
}

}  // namespace engine
