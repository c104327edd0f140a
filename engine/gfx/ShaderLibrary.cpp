/*
 * Keeps shaders by name, parses source text into them and sends render messages to the engine's
 * log. Registration and lookup share one mutex that is not recursive, so a method must not call
 * another locking one while it holds it. Two shaders are built in: the UI one joins the map when
 * it is asked for and missing, while the error one is kept outside the map.
 */
#include "engine/gfx/ShaderLibrary.h"

#include <cstdio>

#include "engine/core/Engine.h"

namespace engine {

namespace {

constexpr const char* errorShaderText =
#include "engine/gfx/ErrorShaderSource.inc"
    ;
constexpr const char* uiShaderText =
#include "engine/gfx/UIDefaultShaderSource.inc"
    ;
constexpr std::string_view uiShaderName = "UI/Default";

void logLine(LogType type, std::string_view message) {
    if (Engine* engine = Engine::currentOrNull()) {
        engine->log().write(type, message);
        return;
    }
    // A string_view need not end in a null, so the length is passed as the precision.
    std::fprintf(stderr, "%.*s\n", static_cast<int>(message.size()), message.data());
}

}  // namespace

void logRenderWarning(std::string_view message) {
    logLine(LogType::Warning, message);
}
void logRenderError(std::string_view message) {
    logLine(LogType::Error, message);
}

ShaderLibrary::ShaderLibrary() {
    static std::atomic<uint64_t> lastSerial{0};
    // The first library gets 1, so a holder can use 0 to mean no library yet.
    serial_ = ++lastSerial;
}

ShaderLibrary& ShaderLibrary::current() {
    return Engine::current().services().get<ShaderLibrary>();
}

void ShaderLibrary::add(std::shared_ptr<Shader> shader) {
    if (!shader) return;
    std::lock_guard lock(mutex_);
    // The key is still readable here, because the pointer is moved from only inside the
    // assignment.
    shaders_[shader->source().name] = std::move(shader);
    version_.fetch_add(1, std::memory_order_release);
}

bool ShaderLibrary::addSource(std::string_view text, std::string_view origin) {
    try {
        add(Shader::fromText(text, origin));
        return true;
    } catch (const ShaderError& e) {
        logRenderError(e.what());
        return false;
    }
}

void ShaderLibrary::remove(std::string_view name) {
    std::lock_guard lock(mutex_);
    if (auto it = shaders_.find(name); it != shaders_.end()) shaders_.erase(it);
    // Grows even when no shader had that name.
    version_.fetch_add(1, std::memory_order_release);
}

bool ShaderLibrary::contains(std::string_view name) const {
    std::lock_guard lock(mutex_);
    return shaders_.find(name) != shaders_.end();
}

std::shared_ptr<Shader> ShaderLibrary::find(std::string_view name) {
    if (name == uiShaderName && !contains(name)) {
        // The engine's own UI draws with it, so it is there even without the built-in package.
        add(Shader::fromText(uiShaderText, "built-in UI shader"));
    }
    {
        std::lock_guard lock(mutex_);
        if (auto it = shaders_.find(name); it != shaders_.end()) return it->second;
        // A failed insertion means the name was already reported. Names stay in this set even if a
        // shader of that name is added later.
        if (!reported_.emplace(name).second) return nullptr;
    }
    // Logged with the lock released, so that writing does not hold up other threads.
    logRenderWarning("no shader is named '" + std::string(name) +
                     "'; materials without a shader draw with the error shader");
    return nullptr;
}

std::shared_ptr<Shader> ShaderLibrary::errorShader() {
    std::lock_guard lock(mutex_);
    if (!error_) error_ = Shader::fromText(errorShaderText, "built-in error shader");
    return error_;
}

}  // namespace engine
