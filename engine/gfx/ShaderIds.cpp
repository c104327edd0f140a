/*
 * Interns shader names as ids, in one table for properties and another for keywords. An id is the
 * position of the name in a deque, a map leads from the name back to the id, and one lock per
 * table keeps the two in step. The free functions at the end only pick the table.
 */
#include "engine/gfx/ShaderIds.h"

#include <deque>
#include <mutex>
#include <stdexcept>
#include <unordered_map>

namespace engine {

namespace {

// Names are interned from any thread (a loader may ask while parsing); reads of a name by id
// stay valid because the deque never moves its elements.
class NameTable {
public:
    int idOf(std::string_view name) {
        std::lock_guard lock(mutex_);
        if (auto it = ids_.find(name); it != ids_.end()) return it->second;
        // The map key views the stored string and not the argument, whose text may be gone after
        // the call.
        const std::string& stored = names_.emplace_back(name);
        int id = static_cast<int>(names_.size()) - 1;
        ids_.emplace(std::string_view(stored), id);
        return id;
    }
    // The lock covers the indexing, which must not overlap an insertion; the returned reference
    // may be used after it is released.
    const std::string& nameOf(int id) {
        std::lock_guard lock(mutex_);
        if (id < 0 || id >= static_cast<int>(names_.size()))
            throw std::out_of_range("no shader name has id " + std::to_string(id));
        return names_[static_cast<size_t>(id)];
    }
    int count() {
        std::lock_guard lock(mutex_);
        return static_cast<int>(names_.size());
    }

private:
    std::mutex mutex_;
    std::deque<std::string> names_;
    std::unordered_map<std::string_view, int> ids_;
};

// Created on first use, so names can be interned even while other statics are being initialised.
NameTable& properties() {
    static NameTable table;
    return table;
}

NameTable& keywords() {
    static NameTable table;
    return table;
}

}  // namespace

int shaderPropertyId(std::string_view name) {
    return properties().idOf(name);
}
const std::string& shaderPropertyName(int id) {
    return properties().nameOf(id);
}
int shaderPropertyCount() {
    return properties().count();
}

int shaderKeywordId(std::string_view name) {
    return keywords().idOf(name);
}
const std::string& shaderKeywordName(int id) {
    return keywords().nameOf(id);
}
int shaderKeywordCount() {
    return keywords().count();
}

}  // namespace engine
