#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>

#include "engine/gfx/Shader.h"

namespace engine {

// Every shader the engine can find by name: the built-in package's and those of the packages a
// game loads (registered as they load). A later shader of a name replaces the earlier one for
// later lookups; materials keep the shader they hold. One library an engine (its services);
// packages loaded on other threads add to it under its lock.
class ShaderLibrary {
public:
    ShaderLibrary();

    // The library of the current engine; std::logic_error when there is no engine. Main thread.
    static ShaderLibrary& current();

    void add(std::shared_ptr<Shader> shader);
    // Parses and adds; a file that cannot be read is logged as one line and left out. Returns
    // whether it was added.
    bool addSource(std::string_view text, std::string_view origin);
    void remove(std::string_view name);
    bool contains(std::string_view name) const;

    // The shader, or null: the first miss of each name is logged as a warning.
    std::shared_ptr<Shader> find(std::string_view name);
    // Grows whenever a shader is added or removed, so that a holder of a found shader knows when
    // to look its name up again.
    uint64_t version() const { return version_.load(std::memory_order_acquire); }
    // Tells libraries apart over the life of the process, for holders of a found shader that
    // outlive an engine.
    uint64_t serial() const { return serial_; }

    // Magenta: what draws when a material has no shader or its shader does not compile. Built
    // into the engine, so it is there even without the built-in package.
    std::shared_ptr<Shader> errorShader();

private:
    mutable std::mutex mutex_;
    std::map<std::string, std::shared_ptr<Shader>, std::less<>> shaders_;
    std::set<std::string, std::less<>> reported_;
    std::shared_ptr<Shader> error_;
    std::atomic<uint64_t> version_{0};
    uint64_t serial_;
};

// One line to the current engine's log, or to stderr without one.
void logRenderWarning(std::string_view message);
void logRenderError(std::string_view message);

}  // namespace engine
