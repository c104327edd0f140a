#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

class ScriptableRendererFeature;

// The renderer feature types that pipeline settings can name, by type name. Main thread.
class RendererFeatureRegistry {
public:
    using Factory = std::shared_ptr<ScriptableRendererFeature> (*)();

    // A second registration of a name replaces the first.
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
