#pragma once

#include <functional>
#include <map>
#include <string>

namespace engine {

class Engine;

// Scenes are built by code: a builder, registered by name, creates the scene's
// objects. A load takes effect at the start of the next frame. A builder that throws
// is reported in the log and leaves the scene as far as it got; the frame goes on.
class SceneManager {
public:
    using Builder = std::function<void(Engine&)>;

    explicit SceneManager(Engine& engine) : engine_(engine) {}

    void registerScene(std::string name, Builder builder);
    bool hasScene(const std::string& name) const { return builders_.count(name) != 0; }
    // False (and logged) for an unknown scene.
    bool loadScene(const std::string& name);
    const std::string& activeSceneName() const { return active_; }
    bool loadPending() const { return !pending_.empty(); }
    // Why the last scene build failed (its builder threw; the failure is in the log too);
    // empty when it went well. Hosts for which a scene that cannot be built is fatal read it.
    const std::string& buildError() const { return buildError_; }

    // Frame loop: unloads the old scene (except kept objects) and builds the new one.
    void applyPendingLoad();

private:
    Engine& engine_;
    std::map<std::string, Builder> builders_;
    std::string active_;
    std::string pending_;
    std::string buildError_;
};

}  // namespace engine
