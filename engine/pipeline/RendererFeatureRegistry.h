#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ScriptableRendererFeature;

// The renderer feature types that pipeline settings can name, by type name: one list for the
// process, so each type is registered once however many engines run. Main thread.
class RendererFeatureRegistry {
public:
    using Factory = std::shared_ptr<ScriptableRendererFeature> (*)();

    // Throws std::invalid_argument for an empty name or one registered already.
    static void add(std::string_view typeName, Factory factory);
    template <class T>
    static void add(std::string_view typeName) {
        add(typeName, [] { return std::shared_ptr<ScriptableRendererFeature>(std::make_shared<T>()); });
    }
    // A new feature of the type, or null for a name nobody registered.
    static std::shared_ptr<ScriptableRendererFeature> make(std::string_view typeName);
    // The registered names, sorted.
    static std::vector<std::string> names();
};

}  // namespace engine
