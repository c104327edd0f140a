#include "tools/shellapi/ApiFiles.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>
#include <vector>

namespace shellapi {

namespace {

using nlohmann::json;

const std::set<std::string> kKeywords = {"and", "break",    "do",     "else", "elseif", "end",   "false",
                                         "for", "function", "if",     "in",   "local",  "nil",   "not",
                                         "or",  "repeat",   "return", "then", "true",   "until", "while"};

bool isName(const std::string& s) {
    if (s.empty() || std::isdigit(static_cast<unsigned char>(s[0])) || kKeywords.count(s)) return false;
    return std::all_of(s.begin(), s.end(),
                       [](char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; });
}

// Checked once: every later read may assume the shape.
const json& classesOf(const json& dump) {
    if (!dump.is_object() || !dump.contains("classes") || !dump["classes"].is_array()) {
        throw std::runtime_error("not an API dump: no \"classes\" list");
    }
    for (const json& c : dump["classes"]) {
        if (!c.is_object() || !c.value("name", json()).is_string())
            throw std::runtime_error("a class without a name");
        for (const char* list : {"functions", "metamethods", "variables", "readonly"}) {
            if (!c.value(list, json::array()).is_array()) {
                throw std::runtime_error("class " + c["name"].get<std::string>() + ": \"" + list +
                                         "\" is not a list");
            }
        }
    }
    return dump["classes"];
}

std::set<std::string> classNames(const json& classes) {
    std::set<std::string> names;
    for (const json& c : classes) names.insert(c["name"].get<std::string>());
    return names;
}

std::string text(const json& j, const char* key) {
    const json& v = j.value(key, json());
    return v.is_string() ? v.get<std::string>() : std::string();
}

std::vector<std::string> strings(const json& j, const char* key) {
    std::vector<std::string> out;
    for (const json& v : j.value(key, json::array()))
        out.push_back(v.is_string() ? v.get<std::string>() : "any");
    return out;
}

std::string top(const std::string& name) {
    size_t dot = name.find('.');
    return dot == std::string::npos ? std::string() : name.substr(0, dot);
}

// A member of class `cls` as an expression: Engine.Transform.name or Engine.Transform["odd name"].
std::string memberPath(const std::string& cls, const std::string& member, char separator) {
    return isName(member) ? cls + separator + member : cls + "[" + json(member).dump() + "]";
}

std::string fieldName(const std::string& member) {
    return isName(member) ? member : "[" + json(member).dump() + "]";
}

struct Signature {
    std::vector<std::string> args;
    std::vector<std::string> returns;
};

std::vector<Signature> overloads(const json& function, const std::set<std::string>& classes) {
    std::vector<Signature> out;
    for (const json& o : function.value("overloads", json::array())) {
        Signature s;
        for (const std::string& a : strings(o, "args")) s.args.push_back(luaType(a, classes));
        for (const std::string& r : strings(o, "returns")) s.returns.push_back(luaType(r, classes));
        out.push_back(std::move(s));
    }
    if (out.empty()) out.push_back({});
    return out;
}

std::string funType(const Signature& s, const std::string& self) {
    std::string t = "fun(";
    if (!self.empty()) t += "self: " + self + (s.args.empty() ? "" : ", ");
    for (size_t i = 0; i < s.args.size(); ++i)
        t += (i ? ", arg" : "arg") + std::to_string(i + 1) + ": " + s.args[i];
    t += ")";
    if (!s.returns.empty()) {
        t += ": ";
        for (size_t i = 0; i < s.returns.size(); ++i) t += (i ? ", " : "") + s.returns[i];
    }
    return t;
}

const std::map<std::string, std::string> kOperators = {
    {"__add", "add"}, {"__sub", "sub"}, {"__mul", "mul"},       {"__div", "div"}, {"__mod", "mod"},
    {"__pow", "pow"}, {"__unm", "unm"}, {"__concat", "concat"}, {"__len", "len"}, {"__call", "call"}};

std::string describeKind(const json& c) {
    const std::string kind = text(c, "kind");
    std::string line;
    if (kind == "component") {
        line = "A scene component: added to scene objects and found there, never made with New.";
    } else if (kind == "object") {
        line = "An engine object: a reference reads as nil once the object is destroyed.";
    } else if (kind == "value") {
        line = "A value: every read gives a copy.";
    } else if (kind == "static") {
        line = "Static members only.";
    } else {
        line = c.value("new", false) ? "A plain class, made with New." : "A plain class.";
    }
    return line;
}

void annotateClass(const json& c, const std::set<std::string>& classes, std::string& out) {
    const std::string name = c["name"].get<std::string>();
    const std::string base = text(c, "base");
    out += "--- " + describeKind(c) + "\n";
    out += "---@class " + name + (base.empty() ? "" : " : " + base) + "\n";
    for (const json& v : c["variables"]) {
        out += "---@field " + fieldName(text(v, "name")) + " " + luaType(text(v, "type"), classes) +
               (v.value("static", false) ? " # static" : "") + "\n";
    }
    for (const json& v : c["readonly"]) {
        out += "---@field " + fieldName(text(v, "name")) + " " + luaType(text(v, "type"), classes) +
               " # read-only" + (v.value("static", false) ? ", static" : "") + "\n";
    }
    for (const json& m : c["metamethods"]) {
        auto op = kOperators.find(text(m, "name"));
        if (op == kOperators.end()) continue;
        for (const Signature& s : overloads(m, classes)) {
            std::string line = "---@operator " + op->second;
            if (op->second != "unm" && op->second != "len") {
                line += "(";
                for (size_t i = 0; i < s.args.size(); ++i) line += (i ? ", " : "") + s.args[i];
                line += ")";
            }
            if (!s.returns.empty()) line += ": " + s.returns.front();
            out += line + "\n";
        }
    }
    out += name + " = {}\n\n";

    for (const json& f : c["functions"]) {
        const std::string fname = text(f, "name");
        const bool isStatic = f.value("static", false);
        std::vector<Signature> sigs = overloads(f, classes);
        const Signature& first = sigs.front();
        for (size_t i = 0; i < first.args.size(); ++i) {
            out += "---@param arg" + std::to_string(i + 1) + " " + first.args[i] + "\n";
        }
        for (const std::string& r : first.returns) out += "---@return " + r + "\n";
        for (size_t i = 1; i < sigs.size(); ++i) {
            out += "---@overload " + funType(sigs[i], isStatic ? "" : name) + "\n";
        }
        std::string params;
        for (size_t i = 0; i < first.args.size(); ++i)
            params += (i ? ", arg" : "arg") + std::to_string(i + 1);
        if (isName(fname)) {
            out += "function " + name + (isStatic ? "." : ":") + fname + "(" + params + ") end\n\n";
        } else {
            // Not a Lua name: assigned, with self spelled out for instance functions.
            out += memberPath(name, fname, '.') + " = function(" + (isStatic ? "" : "self") +
                   (!isStatic && !params.empty() ? ", " : "") + params + ") end\n\n";
        }
    }
}

// The tables on the way to a class that are not classes themselves: "GameLib", "GameLib.socket".
std::vector<std::string> namespacesOf(const std::string& name, const std::set<std::string>& classes) {
    std::vector<std::string> out;
    for (size_t dot = name.find('.'); dot != std::string::npos; dot = name.find('.', dot + 1)) {
        std::string prefix = name.substr(0, dot);
        if (!classes.count(prefix)) out.push_back(prefix);
    }
    return out;
}

std::string markdownKinds(const std::vector<std::string>& kinds) {
    std::string out;
    for (size_t i = 0; i < kinds.size(); ++i) out += (i ? ", " : "") + kinds[i];
    return out;
}

std::string cell(std::string s) {
    std::string out;
    for (char c : s) out += c == '|' ? std::string("\\|") : std::string(1, c);
    return out;
}

}  // namespace

std::string luaType(const std::string& kind, const std::set<std::string>& classes) {
    if (!kind.empty() && kind.back() == '?') return luaType(kind.substr(0, kind.size() - 1), classes) + "?";
    static const std::map<std::string, std::string> primitive = {{"integer", "integer"},
                                                                 {"number", "number"},
                                                                 {"boolean", "boolean"},
                                                                 {"string", "string"},
                                                                 {"string (bytes)", "string"},
                                                                 {"function", "function"},
                                                                 {"C function", "function"},
                                                                 {"table", "table"},
                                                                 {"table (array)", "any[]"},
                                                                 {"any value", "any"},
                                                                 {"class", "table"},
                                                                 {"any", "any"},
                                                                 {"nil", "nil"}};
    if (auto it = primitive.find(kind); it != primitive.end()) return it->second;
    return classes.count(kind) ? kind : "any";
}

std::map<std::string, std::string> annotationFiles(const json& dump) {
    const json& classes = classesOf(dump);
    const std::set<std::string> names = classNames(classes);
    std::map<std::string, std::string> files;
    std::map<std::string, std::set<std::string>> declared;  // file -> namespaces written
    const std::string header =
        "---@meta\n-- The client's script API, generated from the player's registration (" +
        text(dump, "platform") + "). Do not edit: the build writes it again.\n\n";
    for (const json& c : classes) {
        const std::string name = c["name"].get<std::string>();
        const std::string file = (top(name).empty() ? "globals" : top(name)) + ".lua";
        std::string& out = files[file];
        if (out.empty()) out = header;
        for (const std::string& ns : namespacesOf(name, names)) {
            if (declared[file].insert(ns).second) out += ns + " = " + ns + " or {}\n\n";
        }
        annotateClass(c, names, out);
    }
    return files;
}

std::string markdownPage(const json& dump) {
    const json& classes = classesOf(dump);
    const std::set<std::string> names = classNames(classes);
    std::string out =
        "# The script API\n\n"
        "Every class and member the client registers for scripts, generated by the build from the player's "
        "own\n"
        "registration (`shellplayer --dump-api`, platform `" +
        text(dump, "platform") +
        "`) by `tools/shellapi`. Do not edit this page: the build writes it again.\n"
        "The same data gives the editor annotations (see [testing-games.md](testing-games.md) and the "
        "README).\n\n"
        "Kinds of arguments: `integer`, `number`, `boolean`, `string`, `function` (a Lua function or a "
        "callback\n"
        "object), `table`, a class name, `any`; a `?` marks an argument that may be left out or nil. "
        "Numbers\n"
        "are checked as [scripting.md](scripting.md) describes. `Class.f` is static, `obj:f` an instance "
        "function.\n\n"
        "| class | kind | base | New |\n|---|---|---|---|\n";
    for (const json& c : classes) {
        const std::string name = c["name"].get<std::string>();
        std::string anchor = name;
        anchor.erase(std::remove(anchor.begin(), anchor.end(), '.'), anchor.end());
        std::transform(anchor.begin(), anchor.end(), anchor.begin(),
                       [](unsigned char ch) { return std::tolower(ch); });
        out += "| [" + name + "](#" + anchor + ") | " + text(c, "kind") + " | " +
               (text(c, "base").empty() ? "—" : text(c, "base")) + " | " +
               (c.value("new", false) ? "yes" : "no") + " |\n";
    }
    for (const json& c : classes) {
        const std::string name = c["name"].get<std::string>();
        out += "\n## " + name + "\n\n" + describeKind(c) +
               (text(c, "base").empty() ? "" : " Base: `" + text(c, "base") + "`.") + "\n";
        if (!c["functions"].empty() || !c["metamethods"].empty()) {
            out += "\n| function | arguments | returns |\n|---|---|---|\n";
            for (const char* list : {"functions", "metamethods"}) {
                for (const json& f : c[list]) {
                    const bool isStatic = f.value("static", false);
                    for (const Signature& s : overloads(f, names)) {
                        out += "| `" + cell((isStatic ? name + "." : std::string("obj:")) + text(f, "name")) +
                               "` | " + cell(markdownKinds(s.args)) + " | " + cell(markdownKinds(s.returns)) +
                               " |\n";
                    }
                }
            }
        }
        if (!c["variables"].empty() || !c["readonly"].empty()) {
            out += "\n| variable | type | access |\n|---|---|---|\n";
            for (const char* list : {"variables", "readonly"}) {
                for (const json& v : c[list]) {
                    out += "| `" + cell(text(v, "name")) + "` | " + cell(luaType(text(v, "type"), names)) +
                           " | " + (std::string(list) == "readonly" ? "read-only" : "read and write") +
                           (v.value("static", false) ? ", static" : "") + " |\n";
                }
            }
        }
    }
    return out;
}

}  // namespace shellapi
