/*
 * Turns parsed JSON values into C++ values, and anything unusable into a one-line error.
 * `JsonFields` looks a key up, builds the label that names its place, and hands the value to
 * `JsonReader`, whose `read` overloads check kind and range before they write the result. Refusals
 * from both classes end in `JsonReader::fail`, which throws through `raise_`. Lookups also collect
 * the keys asked for in `known_`, so `done()` has to come after the last getter.
 */
#include "engine/assets/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

namespace engine {

namespace {

using nlohmann::json;

// Dumping the key as JSON escapes quotes and line breaks, which keeps the message on one line. The
// replace handler matters because the default one throws on invalid UTF-8, and that exception
// would take the place of the intended error.
std::string quoted(const std::string& key) {
    return json(key).dump(-1, ' ', false, json::error_handler_t::replace);
}

// Without a precision, `to_chars` writes the fewest digits that read back as the same double, so
// 0.1 stays "0.1". The longest such text has 24 characters, which fits the buffer; no terminator
// is written, hence the pointer pair.
std::string shortest(double d) {
    char buffer[32];
    auto end = std::to_chars(buffer, buffer + sizeof buffer, d).ptr;
    return std::string(buffer, end);
}

template <class Int>
Int wholeNumber(const JsonReader& reader, const json& v, const char* typeName, const std::string& where) {
    // This tests how the number is stored, not its value: 2.0 is held as a float and is refused
    // like 1.5.
    if (!v.is_number_integer()) reader.fail(where, "expected a whole number, got " + JsonReader::describe(v));
    using Limits = std::numeric_limits<Int>;
    // The parser stores non-negative integers as unsigned and negative ones as signed, so each is
    // compared in its own 64-bit type. For an `unsigned` target, -1 takes the signed branch and
    // fails against 0; for an `int`, 4294967295 fails against 2147483647. A `uint64_t` target
    // would not work here, as its maximum turns into -1 when cast to `int64_t`.
    const bool fits = v.is_number_unsigned() ? v.get<uint64_t>() <= static_cast<uint64_t>(Limits::max())
                                             : v.get<int64_t>() >= static_cast<int64_t>(Limits::min()) &&
                                                   v.get<int64_t>() <= static_cast<int64_t>(Limits::max());
    if (!fits)
        reader.fail(where,
                    std::string("number out of range for ") + typeName + ", got " + JsonReader::describe(v));
    return v.is_number_unsigned() ? static_cast<Int>(v.get<uint64_t>()) : static_cast<Int>(v.get<int64_t>());
}

double finiteNumber(const JsonReader& reader, const json& v, const std::string& where) {
    if (!v.is_number()) reader.fail(where, "expected a number, got " + JsonReader::describe(v));
    // Integers pass the check above too and are converted, so a field may say 1 instead of 1.0.
    const double d = v.get<double>();
    // Only values built in memory get here: JSON text has no NaN or infinity.
    if (!std::isfinite(d)) reader.fail(where, "expected a finite number, got " + JsonReader::describe(v));
    return d;
}

}  // namespace

// An empty `what_` or `where` is left out together with its colon, so messages never start with a
// stray separator.
void JsonReader::fail(const std::string& where, const std::string& what) const {
    std::string message = what_.empty() ? "" : what_ + ": ";
    if (!where.empty()) message += where + ": ";
    message += what;
    // The function is `[[noreturn]]` and callers go on as if the value were good, so control must
    // not come back from here.
    raise_(message);
    throw std::logic_error(message);  // a raise function that returned
}

std::string JsonReader::describe(const json& v) {
    switch (v.type()) {
        case json::value_t::null:
            return "null";
        case json::value_t::boolean:
            return v.get<bool>() ? "true" : "false";
        case json::value_t::string: {
            constexpr size_t shown = 40;
            // The limit counts bytes before quoting and escaping. Longer strings are not quoted at
            // all, to keep messages short.
            if (v.get_ref<const std::string&>().size() > shown) return "a string";
            return v.dump(-1, ' ', false, json::error_handler_t::replace);
        }
        case json::value_t::array:
            return "an array of " + std::to_string(v.size()) + (v.size() == 1 ? " value" : " values");
        case json::value_t::object:
            return "an object";
        case json::value_t::number_float:
            return shortest(v.get<double>());
        // Signed and unsigned integers end up here and print as plain digits.
        default:
            return v.dump();
    }
}

void JsonReader::read(const json& v, float& out, const std::string& where) const {
    const double d = finiteNumber(*this, v, where);
    // The check is made on the double because casting a value beyond the float range is undefined
    // behaviour. 1e300 is refused, while a tiny value such as 1e-60 passes and becomes 0.
    if (std::fabs(d) > std::numeric_limits<float>::max()) {
        fail(where, "number out of range for a float, got " + describe(v));
    }
    out = static_cast<float>(d);
}

void JsonReader::read(const json& v, double& out, const std::string& where) const {
    out = finiteNumber(*this, v, where);
}

void JsonReader::read(const json& v, int& out, const std::string& where) const {
    out = wholeNumber<int>(*this, v, "an int", where);
}

void JsonReader::read(const json& v, unsigned& out, const std::string& where) const {
    out = wholeNumber<unsigned>(*this, v, "an unsigned int", where);
}

void JsonReader::read(const json& v, bool& out, const std::string& where) const {
    if (!v.is_boolean()) fail(where, "expected true or false, got " + describe(v));
    out = v.get<bool>();
}

void JsonReader::read(const json& v, std::string& out, const std::string& where) const {
    if (!v.is_string()) fail(where, "expected a string, got " + describe(v));
    out = v.get<std::string>();
}

void JsonReader::read(const json& v, Vec2& out, const std::string& where) const {
    // `numbers` returns only when there are exactly two items, so both indexes below exist.
    std::vector<float> n = numbers(v, 2, 2, where);
    out = {n[0], n[1]};
}

void JsonReader::read(const json& v, Vec3& out, const std::string& where) const {
    std::vector<float> n = numbers(v, 3, 3, where);
    out = {n[0], n[1], n[2]};
}

void JsonReader::read(const json& v, Color& out, const std::string& where) const {
    // Calls `floats` directly so that the message shows the two accepted forms instead of "an
    // array of 3 to 4 numbers".
    std::vector<float> n = floats(v, 3, 4, where, "[r, g, b] or [r, g, b, a]");
    // Three items mean an opaque colour: alpha becomes 1.
    out = {n[0], n[1], n[2], n.size() == 4 ? n[3] : 1.0f};
}

std::vector<float> JsonReader::numbers(const json& v, size_t minCount, size_t maxCount,
                                       const std::string& where) const {
    std::string count = std::to_string(minCount);
    if (maxCount != minCount) count += " to " + std::to_string(maxCount);
    return floats(v, minCount, maxCount, where, "an array of " + count + " numbers");
}

std::vector<float> JsonReader::floats(const json& v, size_t minCount, size_t maxCount,
                                      const std::string& where, const std::string& expected) const {
    // The kind is tested first, since `size()` also works on other values: it is 1 for a string or
    // a number.
    if (!v.is_array() || v.size() < minCount || v.size() > maxCount) {
        fail(where, "expected " + expected + ", got " + describe(v));
    }
    std::vector<float> out;
    out.reserve(v.size());
    // Each item goes through the float `read`, so it gets the same range check, and its index
    // joins the label: a bad second item of `"size"` is reported at `"size"[1]`.
    for (size_t i = 0; i < v.size(); ++i)
        out.push_back(value<float>(v[i], where + "[" + std::to_string(i) + "]"));
    return out;
}

void JsonReader::outside(const json& v, const char* kind, double min, double max,
                         const std::string& where) const {
    fail(where, std::string("expected ") + kind + " from " + shortest(min) + " to " + shortest(max) +
                    ", got " + describe(v));
}

JsonFields::JsonFields(JsonReader reader, const json& object, std::string place, std::string noun)
    : reader_(std::move(reader)), object_(object), place_(std::move(place)), noun_(std::move(noun)) {
    // Null passes, and the lookups then find nothing. `fail` can be used here because `reader_`
    // and `place_` are already initialised.
    if (!object_.is_null() && !object_.is_object())
        fail("expected an object, got " + JsonReader::describe(object_));
}

const json* JsonFields::any(const std::string& key) {
    // The key is recorded before the lookup, so an absent optional key counts as known as well.
    // Repeated requests add it once.
    if (std::find(known_.begin(), known_.end(), key) == known_.end()) known_.push_back(key);
    if (!object_.is_object()) return nullptr;
    auto it = object_.find(key);
    // A key whose value is null is still present: the pointer leads to that null, and a typed
    // getter refuses it instead of using its fallback.
    return it == object_.end() ? nullptr : &*it;
}

std::optional<std::vector<float>> JsonFields::numbers(const std::string& key, size_t minCount,
                                                      size_t maxCount) {
    const json* v = any(key);
    if (!v) return std::nullopt;
    return reader_.numbers(*v, minCount, maxCount, where(key));
}

const json* JsonFields::array(const std::string& key) {
    const json* v = any(key);
    if (v && !v->is_array()) refuse(key, "expected an array, got " + JsonReader::describe(*v));
    return v;
}

std::optional<JsonFields> JsonFields::object(const std::string& key) {
    const json* v = any(key);
    if (!v) return std::nullopt;
    if (!v->is_object()) refuse(key, "expected an object, got " + JsonReader::describe(*v));
    // The nested fields start with an empty `known_` of their own, so the caller must call
    // `done()` on them separately; the outer `done()` checks only the outer keys.
    return JsonFields(reader_, *v, where(key), noun_);
}

// With place `renderer 0`, noun `setting` and key `event` the result is `renderer 0: setting
// "event"`.
std::string JsonFields::where(const std::string& key) const {
    std::string label = noun_.empty() ? quoted(key) : noun_ + " " + quoted(key);
    return place_.empty() ? label : place_ + ": " + label;
}

std::string JsonFields::describe(const std::string& key) const {
    auto it = object_.find(key);
    return it == object_.end() ? "nothing" : JsonReader::describe(*it);
}

void JsonFields::refuse(const std::string& key, const std::string& what) const {
    reader_.fail(where(key), what);
}

void JsonFields::done() const {
    if (!object_.is_object()) return;
    // A `json` object iterates in key order, not file order: with both "size" and "colour"
    // unknown, "colour" is reported.
    for (auto it = object_.begin(); it != object_.end(); ++it) {
        if (std::find(known_.begin(), known_.end(), it.key()) == known_.end()) {
            fail("unknown " + (noun_.empty() ? std::string("key") : noun_) + " " + quoted(it.key()));
        }
    }
}

// The result keeps a reference to `fields`, which must outlive it. A temporary would bind to this
// const parameter, past the deleted constructor overload that rejects one.
JsonFields componentFields(const json& fields) {
    return JsonFields(JsonReader::raising<std::invalid_argument>(""), fields, "", "field");
}

}  // namespace engine
