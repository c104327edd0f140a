#pragma once

#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptValue.h"

namespace engine {
class AssetPackage;
class Texture;
class WebRequest;
}  // namespace engine

// One load of a URL through the engine's web requests, delivered to a script callback on the
// main thread when a tick finds it finished. Main thread only.
class BaseWebLoader {
public:
    // What the four kinds of load hand to the callback.
    static constexpr int AssetPackageLoad = 0;
    static constexpr int TextLoad = 1;
    static constexpr int TextureLoad = 3;
    // Seconds after which a request that has not finished counts as finished with a time-out.
    static constexpr double timeoutSeconds = 60;

    using Content = std::variant<std::monostate, std::string, std::vector<uint8_t>,
                                 std::shared_ptr<engine::AssetPackage>, std::shared_ptr<engine::Texture>>;

    BaseWebLoader();
    ~BaseWebLoader();
    BaseWebLoader(const BaseWebLoader&) = delete;
    BaseWebLoader& operator=(const BaseWebLoader&) = delete;

    // Stores the arguments and sends the request for `loaderType`; returns at once.
    void doLoad(const std::string& url, engine::script::ScriptFunction callback,
                engine::script::ScriptValue target, int loaderType);
    // Delivers the result once the request has finished. An error of the callback passes out of
    // here; the loader then stays incomplete and is not delivered again.
    void tick();
    void loadComplete();
    void loadFail();
    void dispose();

    int downLoadtate = -1;  // -1 loading, 1 completed, 6 failed
    bool isComplete = false;

    const std::string& remotePath() const { return _remotePath; }
    int loaderType() const { return _loaderType; }
    const engine::WebRequest* webRequest() const { return _webRequest.get(); }

private:
    Content content() const;

    std::string _remotePath;
    engine::script::ScriptFunction _callBack;
    engine::script::ScriptValue _luaTarget;
    int _loaderType = 0;
    std::unique_ptr<engine::WebRequest> _webRequest;
};
