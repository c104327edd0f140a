#pragma once

#include <initializer_list>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace engine {

// Typed values out of JSON files. A refusal is one line naming the file, the place in it and the
// field, thrown as the reader's own error type:
//   pipeline settings 'Main': renderer 0: feature 1 (Blur): setting "event": expected a whole number, got 1.5
// Numbers follow one rule: a JSON number of the target's kind (an integer for the whole-number
// types) within the target type's range. A finite value beyond it, 1e300 as a float, is refused
// rather than converted.
class JsonReader {
public:
    // `what` names the file in messages ("pipeline settings 'Main'"); empty for none.
    template <class Error>
    static JsonReader raising(std::string what) {
        return JsonReader(std::move(what), [](const std::string& message) { throw Error(message); });
    }

    [[noreturn]] void fail(const std::string& where, const std::string& what) const;

    // `where` names the value itself.
    void read(const nlohmann::json& v, float& out, const std::string& where) const;
    void read(const nlohmann::json& v, double& out, const std::string& where) const;
    void read(const nlohmann::json& v, int& out, const std::string& where) const;
    void read(const nlohmann::json& v, unsigned& out, const std::string& where) const;
    void read(const nlohmann::json& v, bool& out, const std::string& where) const;
    void read(const nlohmann::json& v, std::string& out, const std::string& where) const;
    void read(const nlohmann::json& v, Vec2& out, const std::string& where) const;
    void read(const nlohmann::json& v, Vec3& out, const std::string& where) const;
    // [r, g, b] or [r, g, b, a]
    void read(const nlohmann::json& v, Color& out, const std::string& where) const;

    template <class T>
    T value(const nlohmann::json& v, const std::string& where) const {
        T out{};
        read(v, out, where);
        return out;
    }
    // A number from `min` to `max`, both included.
    template <class T>
    T valueWithin(const nlohmann::json& v, double min, double max, const std::string& where) const {
        T out = value<T>(v, where);
        if (!(static_cast<double>(out) >= min && static_cast<double>(out) <= max)) {
            outside(v, std::is_integral_v<T> ? "a whole number" : "a number", min, max, where);
        }
        return out;
    }
    // An array of `minCount` to `maxCount` floats.
    std::vector<float> numbers(const nlohmann::json& v, size_t minCount, size_t maxCount,
                               const std::string& where) const;

    // What a message says was found instead: "a string", "an array of 2 values", "1e+300".
    static std::string describe(const nlohmann::json& v);

private:
    using Raise = void (*)(const std::string& message);
    JsonReader(std::string what, Raise raise) : what_(std::move(what)), raise_(raise) {}

    std::vector<float> floats(const nlohmann::json& v, size_t minCount, size_t maxCount,
                              const std::string& where, const std::string& expected) const;
    [[noreturn]] void outside(const nlohmann::json& v, const char* kind, double min, double max,
                              const std::string& where) const;

    std::string what_;
    Raise raise_;
};

// The fields of one JSON object, read by key. Every getter marks its key as known, present or
// not; done() refuses the first key no getter asked for. Null reads as an object without fields.
class JsonFields {
public:
    // `place` names the object in messages; `noun` is what its keys are called there: with
    // "setting", `setting "event": expected ...` and `unknown setting "colour"`; with none,
    // `"event": expected ...` and `unknown key "colour"`.
    JsonFields(JsonReader reader, const nlohmann::json& object, std::string place, std::string noun = "");
    // The fields refer to the object, which must outlive them: a temporary would not.
    JsonFields(JsonReader reader, nlohmann::json&& object, std::string place, std::string noun = "") = delete;

    template <class T>
    std::optional<T> optional(const std::string& key) {
        const nlohmann::json* v = any(key);
        if (!v) return std::nullopt;
        return reader_.value<T>(*v, where(key));
    }
    template <class T>
    T get(const std::string& key, T fallback) {
        return optional<T>(key).value_or(std::move(fallback));
    }
    // Leaves `value` as it is when the key is absent.
    template <class T>
    void read(const std::string& key, T& value) {
        if (std::optional<T> v = optional<T>(key)) value = std::move(*v);
    }
    template <class T>
    std::optional<T> within(const std::string& key, double min, double max) {
        const nlohmann::json* v = any(key);
        if (!v) return std::nullopt;
        return reader_.valueWithin<T>(*v, min, max, where(key));
    }
    std::optional<std::vector<float>> numbers(const std::string& key, size_t minCount, size_t maxCount);
    template <class Enum>
    std::optional<Enum> choice(const std::string& key,
                               std::initializer_list<std::pair<const char*, Enum>> names) {
        std::optional<std::string> name = optional<std::string>(key);
        if (!name) return std::nullopt;
        std::string allowed;
        for (const auto& [n, value] : names) {
            if (*name == n) return value;
            allowed += (allowed.empty() ? "" : ", ") + std::string(n);
        }
        refuse(key, "expected one of " + allowed + ", got " + describe(key));
    }
    // An array whose items the caller reads; nullptr when absent.
    const nlohmann::json* array(const std::string& key);
    // A nested object, its place named after the key.
    std::optional<JsonFields> object(const std::string& key);
    // Any kind of value; nullptr when absent.
    const nlohmann::json* any(const std::string& key);
    void skip(const std::string& key) { any(key); }

    // `place: label: what`, for checks of the caller's own.
    [[noreturn]] void refuse(const std::string& key, const std::string& what) const;
    // `place: what`.
    [[noreturn]] void fail(const std::string& what) const { reader_.fail(place_, what); }
    // The place and label of a key, where the caller reads its value further.
    std::string where(const std::string& key) const;
    void setPlace(std::string place) { place_ = std::move(place); }
    const std::string& place() const { return place_; }

    void done() const;

private:
    std::string describe(const std::string& key) const;

    JsonReader reader_;
    const nlohmann::json& object_;
    std::string place_;
    std::string noun_;
    std::vector<std::string> known_;
};

// The fields of a template's component, as its factory reads them: refused as
// std::invalid_argument (building the template adds the node and the component), keys called
// fields: `field "color": expected ...`.
JsonFields componentFields(const nlohmann::json& fields);

}  // namespace engine
