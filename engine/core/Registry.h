#pragma once

#include <cstddef>
#include <map>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace engine {

// Values (factories, type records) registered by name. A name is registered once: a second
// registration is a mistake of the program, refused with one line that names the registry
// and the name, as is an empty name or an empty factory. Values keep their address while the
// registry lives.
template <class Value>
class Registry {
public:
    // `what` names the registry in its errors ("component factories").
    explicit Registry(std::string what) : what_(std::move(what)) {}
    Registry(const Registry&) = delete;  // the order list points into the entries
    Registry& operator=(const Registry&) = delete;
    Registry(Registry&&) noexcept = default;
    Registry& operator=(Registry&&) noexcept = default;

    // Throws std::invalid_argument for an empty name, one registered already, or an empty
    // factory (a value of a class that tests as a boolean, as std::function does).
    Value& add(std::string name, Value value) {
        if (name.empty()) throw std::invalid_argument(what_ + ": an empty name is refused");
        if constexpr (std::is_class_v<Value> && std::is_constructible_v<bool, const Value&>) {
            if (!static_cast<bool>(value))
                throw std::invalid_argument(what_ + ": the factory for '" + name + "' is empty");
        }
        if (entries_.count(name))
            throw std::invalid_argument(what_ + ": '" + name + "' is registered already");
        auto it = entries_.emplace(std::move(name), std::move(value)).first;
        order_.push_back(&it->second);
        return it->second;
    }

    const Value* find(std::string_view name) const {
        auto it = entries_.find(name);
        return it == entries_.end() ? nullptr : &it->second;
    }
    bool contains(std::string_view name) const { return find(name) != nullptr; }

    // Sorted.
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        out.reserve(entries_.size());
        for (const auto& entry : entries_) out.push_back(entry.first);
        return out;
    }
    // In the order of registration.
    const std::vector<const Value*>& inOrder() const { return order_; }
    size_t size() const { return entries_.size(); }
    const std::string& what() const { return what_; }

private:
    std::string what_;
    std::map<std::string, Value, std::less<>> entries_;
    std::vector<const Value*> order_;
};

}  // namespace engine
