#pragma once

#include <memory>
#include <type_traits>
#include <typeindex>
#include <utility>
#include <vector>

namespace engine {

class Engine;

// The services that the parts of one engine share (its shader library, glyph atlas, pool of
// command buffers), one of each type: made on first use, from the engine when the type takes one,
// and destroyed in the reverse order of their making when the engine ends, so that a service may
// use any service made before it. Several engines in one process have services of their own.
// Main thread; a service that other threads use is handed to them with share() and guards itself.
class Services {
public:
    explicit Services(Engine& engine) : engine_(engine) {}
    ~Services() { clear(); }
    Services(const Services&) = delete;
    Services& operator=(const Services&) = delete;

    template <class T>
    T& get() {
        if (const Made* m = lookUp(typeid(T))) return *static_cast<T*>(m->service.get());
        return *make<T>();
    }
    // The service for work that may outlive the call (a decoder on a worker thread, say).
    template <class T>
    std::shared_ptr<T> share() {
        if (const Made* m = lookUp(typeid(T))) return std::static_pointer_cast<T>(m->service);
        return make<T>();
    }
    // The service if it has been made, else null.
    template <class T>
    T* find() const {
        const Made* m = lookUp(typeid(T));
        return m ? static_cast<T*>(m->service.get()) : nullptr;
    }

    // Destroys every service, the last made first.
    void clear() {
        while (!made_.empty()) {
            std::shared_ptr<void> last = std::move(made_.back().service);
            made_.pop_back();
            last.reset();  // after it left the list: its destructor may look others up
        }
    }

private:
    struct Made {
        std::type_index type;
        std::shared_ptr<void> service;
    };

    const Made* lookUp(std::type_index type) const {
        for (const Made& m : made_) {
            if (m.type == type) return &m;
        }
        return nullptr;
    }

    template <class T>
    std::shared_ptr<T> make() {
        std::shared_ptr<T> made;
        if constexpr (std::is_constructible_v<T, Engine&>) {
            made = std::make_shared<T>(engine_);
        } else {
            made = std::make_shared<T>();
        }
        made_.push_back({typeid(T), made});
        return made;
    }

    Engine& engine_;
    std::vector<Made> made_;
};

}  // namespace engine
