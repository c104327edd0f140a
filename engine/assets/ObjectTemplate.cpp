/*
 * Turns JSON text, or a JSON value built by a caller, into a checked tree of template nodes, and
 * finds nodes in that tree by path. Text goes through parseJson() and then fromJson(), and each
 * measures nesting without recursion before the recursive work begins. The parser then walks the
 * value from the root down, and the first problem ends the walk with a TemplateError that names
 * the template and, where there is one, the path of the node. Component types and their fields are
 * not judged here beyond the type being a string with something in it.
 */
#include "engine/assets/ObjectTemplate.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <utility>
#include <vector>

namespace engine {

namespace {

using nlohmann::json;

// The root counts as depth 0, so a node at depth 256 is accepted and one at 257 is refused.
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
    // Brackets are counted but not matched; text with stray ones is left for json::parse to
    // refuse.
    int depth = 0;
    bool inString = false;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string and brackets
            // after it are still ignored.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 1000th open bracket passes and the 1001st ends the scan.
            if (++depth > maxJsonDepth) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

// The same for a value built by the caller, without recursion.
bool valueNestsTooDeep(const json& root) {
    // A stack of values still to visit, each with its level. The root starts at 1 to agree with
    // the text count: [[5]] gives 2 either way.
    std::vector<std::pair<const json*, int>> pending{{&root, 1}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        // Plain values add no level, so a number inside 1000 nested arrays is still accepted, as
        // it is in text.
        if (!value->is_structured()) continue;
        if (depth > maxJsonDepth) return true;
        for (const json& child : *value) pending.emplace_back(&child, depth + 1);
    }
    return false;
}

class Parser {
public:
    explicit Parser(const std::string& templateName) : templateName_(templateName) {}

    // Reads one node and, through "children", everything below it. Until the name is known,
    // `where` is the parent's path, so a missing or wrong name is reported against the parent; for
    // the root that path is empty and the message leaves it out.
    TemplateNode node(const json& j, const std::string& parentPath, bool isRoot, int depth) {
        std::string where = parentPath;
        if (!j.is_object()) fail(where, "a node must be a JSON object");
        if (depth > maxDepth) fail(where, "nodes nested deeper than " + std::to_string(maxDepth));

        TemplateNode n;
        // Looked up ahead of the loop because nlohmann::json keeps keys sorted: "active" would
        // come before "name", and its errors could not name the node.
        if (auto it = j.find("name"); it != j.end()) {
            if (!it->is_string()) fail(where, "\"name\" must be a string");
            n.name = it->get<std::string>();
        } else if (isRoot) {
            n.name = templateName_;
        } else {
            fail(where, "a child node needs a \"name\"");
        }
        where = parentPath.empty() ? n.name : parentPath + "/" + n.name;

        for (const auto& [key, value] : j.items()) {
            if (key == "name") continue;
            if (key == "active") {
                if (!value.is_boolean()) fail(where, "\"active\" must be true or false");
                n.active = value.get<bool>();
            } else if (key == "tag") {
                if (!value.is_string()) fail(where, "\"tag\" must be a string");
                n.tag = value.get<std::string>();
            } else if (key == "layer") {
                // The type test comes first, since get() would also convert a fraction such as
                // 2.5. An unsigned number too large for int64_t turns negative, as
                // 18446744073709551615 becomes -1, and is refused by the lower bound.
                if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 31) {
                    fail(where, "\"layer\" must be an integer from 0 to 31");
                }
                n.layer = value.get<int>();
            } else if (key == "rect") {
                n.rect = rect(value, where);
            } else if (key == "position") {
                n.position = vec3(value, where, key);
            } else if (key == "rotation") {
                n.rotation = vec3(value, where, key);
            } else if (key == "scale") {
                n.scale = vec3(value, where, key);
            } else if (key == "components") {
                if (!value.is_array()) fail(where, "\"components\" must be an array");
                for (const auto& c : value) n.components.push_back(component(c, where));
            } else if (key == "children") {
                if (!value.is_array()) fail(where, "\"children\" must be an array");
                // The recursion is bounded by the depth test at the top of node(). Children keep
                // the order of the array, which is also the order they are built in.
                for (const auto& c : value) n.children.push_back(node(c, where, false, depth + 1));
            } else if (!(isRoot && key == "template")) {
                // A root may carry a "template" key, whose value is not looked at; in a child node
                // the same key is an error.
                fail(where, "unknown key \"" + key + "\"");
            }
        }
        // Has to wait until all keys are read, as "position" sorts before "rect". "rotation" is
        // allowed with either kind of transform.
        if (n.rect && (n.position || n.scale)) {
            fail(where,
                 "\"position\" and \"scale\" belong to plain transforms; a node with \"rect\" uses "
                 "\"anchoredPosition\" and \"localScale\"");
        }
        return n;
    }

private:
    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw TemplateError("template '" + templateName_ + "': " + (where.empty() ? "" : where + ": ") +
                            what);
    }

    template <size_t N>
    std::array<float, N> numbers(const json& j, const std::string& where, const std::string& key) const {
        auto bad = [&] {
            fail(where, "\"" + key + "\" must be an array of " + std::to_string(N) + " numbers");
        };
        if (!j.is_array() || j.size() != N) bad();
        std::array<float, N> out{};
        for (size_t i = 0; i < N; ++i) {
            // Anything that is not a number becomes NaN, so the finite test below refuses it with
            // the same message as a wrong length.
            double d = j[i].is_number() ? j[i].get<double>() : std::nan("");
            // Out of float range would be undefined to convert.
            if (!std::isfinite(d) || std::abs(d) > FLT_MAX) bad();
            out[i] = static_cast<float>(d);
        }
        return out;
    }
    Vec2 vec2(const json& j, const std::string& where, const std::string& key) const {
        auto v = numbers<2>(j, where, key);
        return {v[0], v[1]};
    }
    Vec3 vec3(const json& j, const std::string& where, const std::string& key) const {
        auto v = numbers<3>(j, where, key);
        return {v[0], v[1], v[2]};
    }

    RectSpec rect(const json& j, const std::string& where) const {
        if (!j.is_object()) fail(where, "\"rect\" must be an object");
        // Maps each key to the member it fills, so another Vec2 field needs only a row here,
        // besides its use in instantiate(). Keys that are absent leave their optional empty, and
        // the object then keeps the value it was created with.
        static const std::pair<const char*, std::optional<Vec2> RectSpec::*> vec2Fields[] = {
            {"anchorMin", &RectSpec::anchorMin},
            {"anchorMax", &RectSpec::anchorMax},
            {"pivot", &RectSpec::pivot},
            {"sizeDelta", &RectSpec::sizeDelta},
            {"anchoredPosition", &RectSpec::anchoredPosition},
        };
        RectSpec r;
        for (const auto& [key, value] : j.items()) {
            if (key == "localScale") {
                r.localScale = vec3(value, where, key);
                continue;
            }
            auto field = std::find_if(std::begin(vec2Fields), std::end(vec2Fields),
                                      [&](const auto& f) { return key == f.first; });
            if (field == std::end(vec2Fields)) fail(where, "unknown key \"" + key + "\" in \"rect\"");
            r.*(field->second) = vec2(value, where, key);
        }
        return r;
    }

    ComponentSpec component(const json& j, const std::string& where) const {
        if (!j.is_object()) fail(where, "a component must be a JSON object");
        auto type = j.find("type");
        // The order matters: `type` may be dereferenced only once it is known to be found, and
        // get_ref() throws for a value that is not a string.
        if (type == j.end() || !type->is_string() || type->get_ref<const std::string&>().empty()) {
            fail(where, "a component needs a \"type\" string");
        }
        ComponentSpec spec{type->get<std::string>(), j};
        // The factory receives everything but the type: {"type": "Light", "range": 5} becomes type
        // "Light" with the fields {"range": 5}.
        spec.fields.erase("type");
        return spec;
    }

    // The name belongs to the caller of fromJson() and must outlive the parser.
    const std::string& templateName_;
};

}  // namespace

// The path starts below this node and leaves out its own name; an empty path gives the node
// itself. Among siblings of the same name the first one wins, and the search does not go back:
// with two children "A" of which only the second has a "B", "A/B" finds nothing.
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
        // A slash at the end leaves an empty rest and ends the loop, so "A/" finds the same node
        // as "A". A slash at the start asks for a child with an empty name.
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
    // Measured here as well because a caller's value may never have been text, and copying
    // component fields recurses once per level.
    if (valueNestsTooDeep(j)) throw TemplateError("template '" + name + "': " + nestedTooDeep());
    Parser parser(name);
    try {
        return ObjectTemplate(name, parser.node(j, "", true, 0));
    } catch (const TemplateError&) {
        // Passed on as it is, since Parser::fail() has already put the template's name and the
        // path into it.
        throw;
    } catch (const json::exception& e) {
        throw TemplateError("template '" + name + "': " + e.what());
    }
}

}  // namespace engine
