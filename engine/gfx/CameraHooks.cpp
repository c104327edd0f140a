/*
 * Keeps callbacks in one list, in the order they were added, and calls those of the requested
 * event. While a run is under way a removal only nulls the entry's hook, because erasing would
 * shift the indexes that run is walking. The dead entries go when the outermost run ends.
 */
#include "engine/gfx/CameraHooks.h"

#include <algorithm>

#include "engine/core/Guard.h"

namespace engine {

CameraHooks::Id CameraHooks::add(CameraEvent event, Hook hook) {
    // Ids start at 1, so 0 tells the caller that nothing was added, and removing 0 matches no
    // entry.
    if (!hook) return 0;
    const Id id = nextId_++;
    entries_.push_back({id, event, std::make_shared<Hook>(std::move(hook))});
    ++live_;
    return id;
}

void CameraHooks::remove(Id id) {
    for (Entry& e : entries_) {
        if (e.id != id || !e.hook) continue;
        e.hook = nullptr;  // erased when no run is under way
        --live_;
    }
    if (running_ == 0) std::erase_if(entries_, [](const Entry& e) { return !e.hook; });
}

void CameraHooks::clear() {
    for (Entry& e : entries_) e.hook = nullptr;
    live_ = 0;
    if (running_ == 0) entries_.clear();
}

size_t CameraHooks::count(CameraEvent event) const {
    return static_cast<size_t>(std::count_if(entries_.begin(), entries_.end(),
                                             [event](const Entry& e) { return e.hook && e.event == event; }));
}

void CameraHooks::run(CameraEvent event, CameraFrame& frame, Log& log) {
    // A depth rather than a flag: a hook may start another run on this list, and only the
    // outermost one may erase.
    struct Running {
        CameraHooks& hooks;
        explicit Running(CameraHooks& h) : hooks(h) { ++hooks.running_; }
        ~Running() {
            if (--hooks.running_ == 0) std::erase_if(hooks.entries_, [](const Entry& e) { return !e.hook; });
        }
    } running(*this);
    // Hooks added during the run wait for the next event; entries may move as they are added.
    const size_t n = entries_.size();
    for (size_t i = 0; i < n; ++i) {
        if (entries_[i].event != event || !entries_[i].hook) continue;
        std::shared_ptr<Hook> hook = entries_[i].hook;  // the hook may remove itself
        guardedCall(log, "camera hook", [&] { (*hook)(frame); });
    }
}

}  // namespace engine
