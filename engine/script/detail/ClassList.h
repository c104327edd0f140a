#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace engine::script::detail {

struct TypeInfo;

// A process-wide small number for a registered type, given on its first registration:
// states find their class of a type by indexing instead of hashing.
int classIdOf(const TypeInfo& type);

// A run of entries in one of a state's pools (members, bases), so that a class's
// lists cost no allocation of their own.
struct PoolRange {
    std::uint32_t first = 0;
    std::uint32_t count = 0;
};

template <class T>
std::span<const T> entriesOf(const std::vector<T>& pool, PoolRange range) {
    return {pool.data() + range.first, range.count};
}

// Appends to the range. A range is kept whole at the end of its pool: one that is no
// longer last (another class's registration ran in between) is moved there first.
template <class T>
void appendTo(std::vector<T>& pool, PoolRange& range, const T& entry) {
    if (range.first + range.count != pool.size()) {
        const auto first = static_cast<std::uint32_t>(pool.size());
        for (std::uint32_t i = 0; i < range.count; ++i) pool.push_back(pool[range.first + i]);
        range.first = first;
    }
    pool.push_back(entry);
    ++range.count;
}

// Drops the range's entries that match; a range at the end of its pool gives the room back.
template <class T, class Match>
void eraseFrom(std::vector<T>& pool, PoolRange& range, Match match) {
    const bool last = range.first + range.count == pool.size();
    auto begin = pool.begin() + range.first;
    auto kept = std::remove_if(begin, begin + range.count, match);
    range.count = static_cast<std::uint32_t>(kept - begin);
    if (last) pool.resize(range.first + range.count);
}

// Every class of a state in registration order, at addresses that never change, in
// blocks made as the last fills up (one for the usual state).
template <class Class, std::size_t kBlock>
class ClassList {
public:
    Class& add(int id) {
        if (size_ == blocks_.size() * kBlock) blocks_.push_back(std::make_unique<Class[]>(kBlock));
        Class& cls = (*this)[size_++];
        if (static_cast<std::size_t>(id) >= byId_.size()) byId_.resize(id + kBlock, nullptr);
        byId_[id] = &cls;
        return cls;
    }
    Class* find(int id) const {
        return id >= 0 && static_cast<std::size_t>(id) < byId_.size() ? byId_[id] : nullptr;
    }
    Class& operator[](std::size_t i) const { return blocks_[i / kBlock][i % kBlock]; }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        blocks_.clear();
        byId_.clear();
        size_ = 0;
    }

private:
    std::vector<std::unique_ptr<Class[]>> blocks_;
    std::vector<Class*> byId_;  // by classIdOf
    std::size_t size_ = 0;
};

}  // namespace engine::script::detail
