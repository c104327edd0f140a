#pragma once

#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

// What the readers of JSON settings files share: failures that name the file and the place in
// it, thrown as the reader's own error type.
template <class Error>
class JsonReader {
public:
    // `what` names the kind of file in messages: "pipeline settings 'Name'".
    explicit JsonReader(std::string what) : what_(std::move(what)) {}

    [[noreturn]] void fail(const std::string& where, const std::string& what) const {
        throw Error(what_ + ": " + (where.empty() ? "" : where + ": ") + what);
    }

    void onlyKeys(const nlohmann::json& object, std::initializer_list<const char*> keys,
                  const std::string& where) const {
        if (!object.is_object()) fail(where, "expected an object");
        for (const auto& [key, value] : object.items()) {
            bool known = false;
            for (const char* k : keys) known = known || key == k;
            if (!known) fail(where, "unknown key \"" + key + "\"");
        }
    }

    float number(const nlohmann::json& v, const std::string& where) const {
        if (!v.is_number()) fail(where, "expected a number");
        double d = v.get<double>();
        if (!std::isfinite(d) || std::fabs(d) > std::numeric_limits<float>::max()) fail(where, "number out of range");
        return static_cast<float>(d);
    }

private:
    std::string what_;
};

}  // namespace engine
