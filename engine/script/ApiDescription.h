#pragma once

#include <string>
#include <vector>

#include "engine/script/ScriptState.h"

namespace engine::script {

// The classes a state has registered, as scripts see them: read from the registration
// itself, so that a dump of it lists exactly what scripts can reach.
struct ApiOverload {
    std::vector<std::string> arguments;  // kind names: "integer", "string", a class's script name
    std::vector<std::string> results;
};

struct ApiFunction {
    std::string name;
    bool isStatic = false;
    std::vector<ApiOverload> overloads;
};

struct ApiVariable {
    std::string name;
    bool isStatic = false;
    std::string kind;
};

struct ApiClass {
    std::string name;  // the full script name, "GameLib.socket.ByteArray"
    std::string kind;  // "component", "object", "value", "class" or "static" (no instances)
    std::string base;  // empty: none
    bool hasNew = false;
    std::vector<ApiFunction> functions;    // the class's own, in registration order
    std::vector<ApiFunction> metamethods;  // "__call", "__add", ...
    std::vector<ApiVariable> variables;    // read and write
    std::vector<ApiVariable> readOnly;     // read-only variables and constants
};

// In registration order.
std::vector<ApiClass> describeApi(ScriptState& state);

// As JSON: {"platform": ..., "classes": [{"name", "kind", "base", "new", "functions":
// [{"name", "static", "overloads": [{"args": [...], "returns": [...]}]}], "metamethods",
// "variables": [{"name", "static", "type"}], "readonly": [...]}]}
std::string apiJson(const std::vector<ApiClass>& classes, const std::string& platform);

}  // namespace engine::script
