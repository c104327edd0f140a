#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace engine {

// Items kept in ascending `depth()`, equal depths in the order they were added: the enabled
// cameras of an engine, say. The items add and remove themselves and report a depth change;
// the order is rebuilt on the next read after a change, never by searching the scene.
// An item destroyed but not yet taken out (its removal comes at the end of the frame) is not
// read: reads drop it at once.
template <class T>
class DepthOrder {
public:
    void add(T& item) {
        if (contains(item)) return;
        entries_.push_back({&item, nextSequence_++});
        dirty_ = true;
    }
    void remove(T& item) {
        std::erase_if(entries_, [&item](const Entry& e) { return e.item == &item; });
        std::erase(ordered_, &item);  // removing keeps the rest in order
    }
    // An item's depth changed.
    void markDirty() { dirty_ = true; }
    bool contains(const T& item) const {
        return std::any_of(entries_.begin(), entries_.end(),
                           [&item](const Entry& e) { return e.item == &item; });
    }
    size_t size() const { return entries_.size(); }

    // Valid until the next add, remove or depth change: copy it to loop over calls that may
    // enable or disable items.
    const std::vector<T*>& ordered() {
        if (dirty_) {
            std::sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) {
                float da = key(*a.item), db = key(*b.item);
                if (da != db) return da < db;
                return a.sequence < b.sequence;
            });
            ordered_.clear();
            for (const Entry& e : entries_) ordered_.push_back(e.item);
            dirty_ = false;
        }
        if (std::any_of(ordered_.begin(), ordered_.end(), [](const T* item) { return !item->alive(); })) {
            std::erase_if(entries_, [](const Entry& e) { return !e.item->alive(); });
            std::erase_if(ordered_, [](const T* item) { return !item->alive(); });
        }
        return ordered_;
    }

private:
    // A depth that is not a number goes last, so the sort always has a strict order.
    static float key(const T& item) {
        float d = item.depth();
        return std::isnan(d) ? std::numeric_limits<float>::infinity() : d;
    }
    struct Entry {
        T* item;
        uint64_t sequence;  // when it was added: breaks ties between equal depths
    };
    std::vector<Entry> entries_;
    std::vector<T*> ordered_;
    uint64_t nextSequence_ = 0;
    bool dirty_ = false;
};

}  // namespace engine
