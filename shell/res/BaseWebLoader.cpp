/*
 * Carries one web request from doLoad to a script callback: tick polls it, and loadComplete or
 * loadFail records the outcome, calls the script with the state code and URL, and marks the loader
 * complete. The loader type chooses the request to send and, in content, the form of the result.
 * doLoad does not reset the state, so once a loader has finished, tick delivers nothing more.
 */
#include "shell/res/BaseWebLoader.h"

#include "engine/assets/AssetPackage.h"
#include "engine/assets/WebAssets.h"
#include "engine/gfx/Texture.h"
#include "engine/net/WebRequest.h"
#include "engine/script/ScriptCall.h"

BaseWebLoader::BaseWebLoader() = default;
// Defined here because the header only declares WebRequest, and destroying the unique_ptr needs
// the complete type.
BaseWebLoader::~BaseWebLoader() = default;

void BaseWebLoader::doLoad(const std::string& url, engine::script::ScriptFunction callback,
                           engine::script::ScriptValue target, int loaderType) {
    _remotePath = url;
    _callBack = std::move(callback);
    _luaTarget = std::move(target);
    _loaderType = loaderType;
    switch (loaderType) {
        case AssetPackageLoad:
            _webRequest = engine::assetPackageRequest(url);
            break;
        case TextureLoad:
            _webRequest = engine::textureRequest(url);
            break;
        // Text and unlisted types share a plain request; they part only in content, which returns
        // a string for the first and raw bytes for the others.
        default:
            _webRequest = engine::WebRequest::get(url);
    }
    _webRequest->setTimeout(timeoutSeconds);
    _webRequest->send();
}

void BaseWebLoader::tick() {
    if (isComplete) return;
    // The state leaves -1 before the callback is called, so a tick made from inside the callback,
    // or after it threw, does not deliver a second time.
    if (!_webRequest || downLoadtate != -1) return;
    if (_webRequest->isDone()) {
        loadComplete();
    } else if (_webRequest->result() == engine::WebResult::ConnectionError) {
        loadFail();
    }
}

// Packages and textures are made by the request's decoder on a worker, from a successful answer
// only: an error page is neither.
BaseWebLoader::Content BaseWebLoader::content() const {
    if (!_webRequest || !_webRequest->isDone()) return {};
    switch (_loaderType) {
        case AssetPackageLoad:
            if (auto package = _webRequest->content<engine::AssetPackage>()) return package;
            return {};
        case TextLoad:
            return _webRequest->text();
        case TextureLoad:
            if (auto texture = _webRequest->content<engine::Texture>()) return texture;
            return {};
        default:
            return _webRequest->data();
    }
}

// The callback may dispose of this loader; what the call needs is copied first.
void BaseWebLoader::loadComplete() {
    downLoadtate = 1;
    if (_callBack) {
        const engine::script::ScriptFunction callback = _callBack;
        const engine::script::ScriptValue target = _luaTarget;
        const std::string url = _remotePath;
        std::visit(
            [&](const auto& value) {
                // With no content the script call still gets a fourth argument, an empty optional,
                // so the argument count stays the same for every completed load.
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>)
                    callback.call(target, 1, url, std::optional<int>());
                else
                    callback.call(target, 1, url, value);
            },
            content());
    }
    isComplete = true;
}

void BaseWebLoader::loadFail() {
    downLoadtate = 6;
    if (_callBack) {
        const engine::script::ScriptFunction callback = _callBack;
        const engine::script::ScriptValue target = _luaTarget;
        const std::string url = _remotePath;
        callback.call(target, 6, url);
    }
    isComplete = true;
}

// With the request gone, later ticks return early and content is empty. downLoadtate and
// isComplete keep their values, so the outcome can still be read.
void BaseWebLoader::dispose() {
    _remotePath.clear();
    _callBack = {};
    _luaTarget = {};
    _loaderType = -1;
    _webRequest.reset();
}
