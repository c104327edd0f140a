#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "engine/script/FileLoader.h"
#include "engine/script/Lua.h"
#include "engine/script/ScriptCall.h"
#include "engine/script/ScriptError.h"

namespace engine {
class MainThreadQueue;
}

namespace engine::script {

namespace detail {
struct StateData;
}
template <class T>
class ClassBuilder;

// The binding layer's own start-up script and the folder that ships it. Hosts put
// the folder below their framework root and add it as a search path.
inline constexpr const char* kStartupScript = "ScriptStartup.lua";
inline constexpr const char* kScriptFolder = "ScriptLayer";

// One Lua state with the standard libraries, the layer's message handler, its
// require searcher and the callback classes. Every entry from native code into Lua
// is a protected call; failures come back as ScriptError.
class ScriptState {
public:
    // References dropped on other threads reach the state through `mainThreadQueue`
    // (dropped safely once that queue is gone). The default is the queue of the engine
    // running when the state is made; without one such slots wait for the state's close.
    ScriptState();
    explicit ScriptState(engine::MainThreadQueue* mainThreadQueue);
    ~ScriptState();
    ScriptState(const ScriptState&) = delete;
    ScriptState& operator=(const ScriptState&) = delete;

    // Closes the state. References and callbacks into it read as unset afterwards.
    void dispose();
    bool alive() const;
    // The main thread, for the binding helpers. Null once disposed.
    lua_State* lua() const;

    // Calls a C module's open function with `loadedName` as its argument, and stores
    // its first result in package.loaded[loadedName] when a name is given.
    void openModule(lua_CFunction open, std::string_view loadedName = {});
    // Makes `require(name)` open the module on its first call (package.preload), so
    // that a module no script asks for costs the state nothing.
    void preloadModule(std::string_view name, lua_CFunction open);

    // Runs a file found through the loader's search paths.
    void doFile(std::string_view fileName);
    // Runs a text under a chunk name ("LuaState" reads as [string "LuaState"]).
    void doString(std::string_view text, std::string_view chunkName);
    // Runs the layer's start-up script (kStartupScript) through the search paths.
    void start();
    void collectGarbage();

    // The global function `name` (dots walk tables: "Looper.onFrame"). A miss is
    // logged as one line and gives nothing.
    std::optional<ScriptFunction> getFunction(std::string_view name);
    ScriptTable globals() const;
    template <class T>
    void setGlobal(std::string_view name, const T& value) {
        globals().set(name, value);
    }

    FileLoader& loader();
    void setLoader(std::shared_ptr<FileLoader> loader);

    // Registers a class under a dotted script name; see ClassBuilder.
    template <class T>
    ClassBuilder<T> beginClass(std::string_view scriptName);

    // While one lives, classes registered one after another in the same namespace
    // find its table once. For registration in bulk (a client's start), when no script
    // runs that could replace a namespace table in between. It must not outlive the state.
    class ClassBatch {
    public:
        ~ClassBatch();
        ClassBatch(const ClassBatch&) = delete;
        ClassBatch& operator=(const ClassBatch&) = delete;

    private:
        friend class ScriptState;
        explicit ClassBatch(detail::StateData* data) : data_(data) {}
        detail::StateData* data_;
    };
    ClassBatch beginClassBatch();

private:
    template <class T>
    friend class ClassBuilder;  // registers into data_ without looking it up in the registry

    void loadAndRun(const std::string& text, const std::string& chunkName);

    std::unique_ptr<detail::StateData> data_;
};

}  // namespace engine::script
