/*
 * Turns a state's class registrations into plain descriptions, and those into JSON. describeApi
 * runs describeClass on each class, which sorts the recorded members by their table into
 * functions, metamethods, variables and read-only entries; apiJson needs only that result, not the
 * state. The records are read instead of the Lua tables, so a class need not have been built yet,
 * and kind names come from the members' describe functions.
 */
#include "engine/script/ApiDescription.h"

#include <algorithm>
#include <cstring>

#include <nlohmann/json.hpp>

#include "engine/script/detail/Box.h"
#include "engine/script/detail/StateData.h"

namespace engine::script {

namespace {

using detail::Member;
using detail::Table;

std::vector<ApiOverload> overloadsOf(const Member& m) {
    std::vector<ApiOverload> out;
    // A member without a describe function is still listed, but with no overloads.
    if (!m.describe) return out;
    for (auto& kinds : m.describe()) out.push_back({std::move(kinds.arguments), std::move(kinds.results)});
    return out;
}

// A name registered twice keeps its last registration, as the built tables do.
template <class Entry>
void putLast(std::vector<Entry>& entries, Entry entry) {
    // Erasing before appending also moves the name to the end: A, B, A leaves B, A.
    std::erase_if(entries, [&](const Entry& e) { return e.name == entry.name; });
    entries.push_back(std::move(entry));
}

const Member* findMember(std::span<const Member> members, Table table, const char* name) {
    const Member* found = nullptr;
    for (const Member& m : members) {
        // The loop goes on after a match so that the last registration of a name wins, as in
        // putLast.
        if (m.table == table && std::strcmp(m.name, name) == 0) found = &m;
    }
    return found;
}

std::string valueKind(const Member& getter) {
    if (!getter.describe) return "any";
    auto kinds = getter.describe();
    // A getter's kind is the first result of its first overload, or "any" when there is none.
    return kinds.empty() || kinds.front().results.empty() ? "any" : kinds.front().results.front();
}

ApiClass describeClass(const detail::StateData& data, const detail::ClassInfo& cls) {
    ApiClass out;
    out.name = cls.type->name;
    out.kind = cls.kind;
    // Only the first base is reported, the one that class table lookups fall back to.
    if (auto bases = detail::basesOf(data, cls); !bases.empty()) out.base = bases.front()->type->name;
    bool instanceMembers = false;
    const auto members = detail::membersOf(data, cls);
    for (const Member& m : members) {
        switch (m.table) {
            case Table::Methods:
                instanceMembers = true;
                putLast(out.functions, ApiFunction{m.name, false, overloadsOf(m)});
                break;
            case Table::Statics:
                out.hasNew = out.hasNew || std::strcmp(m.name, "New") == 0;
                putLast(out.functions, ApiFunction{m.name, true, overloadsOf(m)});
                break;
            case Table::Metatable:
                instanceMembers = true;
                putLast(out.metamethods, ApiFunction{m.name, false, overloadsOf(m)});
                break;
            case Table::Getters:
            case Table::StaticGetters: {
                bool isStatic = m.table == Table::StaticGetters;
                instanceMembers = instanceMembers || !isStatic;
                // ClassBuilder::readonly registers a setter too, one that raises an error and has
                // a null describe. Finding a setter is therefore not enough: only one with a
                // describe function makes the variable writable.
                const Member* setter =
                    findMember(members, isStatic ? Table::StaticSetters : Table::Setters, m.name);
                ApiVariable v{m.name, isStatic, valueKind(m)};
                // The name is cleared from both lists, as a repeated registration may turn a
                // writable variable into a read-only one or back.
                std::erase_if(out.variables, [&](const ApiVariable& e) { return e.name == v.name; });
                std::erase_if(out.readOnly, [&](const ApiVariable& e) { return e.name == v.name; });
                (setter && setter->describe ? out.variables : out.readOnly).push_back(std::move(v));
                break;
            }
            case Table::Setters:
            case Table::StaticSetters:
                break;  // with their getters
        }
    }
    for (const detail::Constant& c : cls.constants) putLast(out.readOnly, ApiVariable{c.name, true, c.kind});
    // Methods, getters and metamethods count as instance members here; a "component" or "object"
    // keeps its kind even without them.
    if ((out.kind == "class" || out.kind == "value") && !instanceMembers) out.kind = "static";
    return out;
}

nlohmann::json functionJson(const ApiFunction& f) {
    // Made an array explicitly, since a default json value is null and a function without
    // overloads would be written as null instead of [].
    nlohmann::json overloads = nlohmann::json::array();
    for (const ApiOverload& o : f.overloads)
        overloads.push_back({{"args", o.arguments}, {"returns", o.results}});
    return {{"name", f.name}, {"static", f.isStatic}, {"overloads", std::move(overloads)}};
}

nlohmann::json variableJson(const ApiVariable& v) {
    return {{"name", v.name}, {"static", v.isStatic}, {"type", v.kind}};
}

template <class Entry, class ToJson>
nlohmann::json listJson(const std::vector<Entry>& entries, ToJson toJson) {
    nlohmann::json list = nlohmann::json::array();
    for (const Entry& e : entries) list.push_back(toJson(e));
    return list;
}

}  // namespace

std::vector<ApiClass> describeApi(ScriptState& state) {
    detail::StateData* data = detail::stateData(state.lua());
    std::vector<ApiClass> out;
    out.reserve(data->classes.size());
    for (std::size_t i = 0; i < data->classes.size(); ++i)
        out.push_back(describeClass(*data, data->classes[i]));
    return out;
}

std::string apiJson(const std::vector<ApiClass>& classes, const std::string& platform) {
    nlohmann::json list = nlohmann::json::array();
    for (const ApiClass& c : classes) {
        list.push_back({{"name", c.name},
                        {"kind", c.kind},
                        {"base", c.base.empty() ? nlohmann::json() : nlohmann::json(c.base)},
                        {"new", c.hasNew},
                        {"functions", listJson(c.functions, functionJson)},
                        {"metamethods", listJson(c.metamethods, functionJson)},
                        {"variables", listJson(c.variables, variableJson)},
                        {"readonly", listJson(c.readOnly, variableJson)}});
    }
    nlohmann::json doc = {{"platform", platform}, {"classes", std::move(list)}};
    // Indents by one space. Arrays keep their order while object keys come out sorted; dump throws
    // on text that is not valid UTF-8.
    return doc.dump(1) + "\n";
}

}  // namespace engine::script
