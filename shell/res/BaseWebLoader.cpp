#include "shell/res/BaseWebLoader.h"

#include "engine/assets/AssetPackage.h"
#include "engine/gfx/ImageCodec.h"
#include "engine/gfx/Texture.h"
#include "engine/net/WebRequest.h"
#include "engine/script/ScriptCall.h"

BaseWebLoader::BaseWebLoader() = default;
BaseWebLoader::~BaseWebLoader() = default;

void BaseWebLoader::doLoad(const std::string& url, engine::script::ScriptFunction callback,
                           engine::script::ScriptValue target, int loaderType) {
    _remotePath = url;
    _callBack = std::move(callback);
    _luaTarget = std::move(target);
    _loaderType = loaderType;
    _webRequest = engine::WebRequest::get(url);
    _webRequest->setTimeout(timeoutSeconds);
    _webRequest->send();
}

void BaseWebLoader::tick() {
    if (isComplete) return;
    if (!_webRequest || downLoadtate != -1) return;
    if (_webRequest->isDone()) {
        loadComplete();
    } else if (_webRequest->result() == engine::WebResult::ConnectionError) {
        loadFail();
    }
}

// Packages and textures are made only from a successful answer: an error page is neither.
BaseWebLoader::Content BaseWebLoader::content() const {
    if (!_webRequest || !_webRequest->isDone()) return {};
    bool succeeded = _webRequest->result() == engine::WebResult::Success;
    switch (_loaderType) {
        case AssetPackageLoad: {
            if (!succeeded) return {};
            engine::PackageLoad load = engine::AssetPackage::loadFromMemory(_webRequest->data(), _remotePath);
            if (!load) return {};
            return load.package;
        }
        case TextLoad:
            return _webRequest->text();
        case TextureLoad:
            if (!succeeded) return {};
            try {
                return engine::ImageCodec::decode(_webRequest->data());
            } catch (const std::exception&) {
                return {};
            }
        default:
            return _webRequest->data();
    }
}

void BaseWebLoader::loadComplete() {
    downLoadtate = 1;
    if (_callBack) {
        std::visit(
            [&](const auto& value) {
                if constexpr (std::is_same_v<std::decay_t<decltype(value)>, std::monostate>)
                    _callBack.call(_luaTarget, 1, _remotePath, std::optional<int>());
                else
                    _callBack.call(_luaTarget, 1, _remotePath, value);
            },
            content());
    }
    isComplete = true;
}

void BaseWebLoader::loadFail() {
    downLoadtate = 6;
    if (_callBack) _callBack.call(_luaTarget, 6, _remotePath);
    isComplete = true;
}

void BaseWebLoader::dispose() {
    _remotePath.clear();
    _callBack = {};
    _luaTarget = {};
    _loaderType = -1;
    _webRequest.reset();
}
