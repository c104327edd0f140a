// GameLib.encrypt: Encrypt, and the streams it hands out. Byte arrays cross as Lua strings. The
// decrypting stream has no "New": scripts get it from EncryptResByPath and load it with
// Engine.AssetPackage.LoadFromStream.
#include "engine/script/Binding.h"
#include "engine/script/bind/EngineEnums.h"
#include "shell/res/AssetBundleEncryptStream.h"
#include "shell/res/Encrypt.h"
#include "shell/res/VellStream.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

namespace {

// An unmarked string comes back equal, and Lua strings being values, as the very same string.
using engine::script::Bytes;
using GameLib::encrypt::AssetBundleEncryptStream;
using GameLib::encrypt::Encrypt;
using GameLib::encrypt::VellStream;

}  // namespace

void registerEncrypt(engine::script::ScriptState& state) {
    state.beginClass<Encrypt>("GameLib.encrypt.Encrypt")
        .constructor<>()
        .method<&Encrypt::SetEncryptResKey>("SetEncryptResKey")
        .method<[](Encrypt& self, Bytes data) -> std::vector<std::uint8_t> {
            return self.EncryptRes(std::vector<std::uint8_t>(data.begin(), data.end()));
        }>("EncryptRes")
        .method<[](const Encrypt& self, Bytes data) { return self.CheckNeedEncryptRes(data); }>(
            "CheckNeedEncryptRes")
        .method<&Encrypt::EncryptResByPath>("EncryptResByPath")
        .end();

    state.beginClass<AssetBundleEncryptStream>("GameLib.encrypt.AssetBundleEncryptStream")
        .base<engine::FileStream>()
        .end();

    state.beginClass<VellStream>("GameLib.encrypt.VellStream")
        .base<engine::FileStream>()
        .staticMethod<[](const std::string& path, engine::FileMode mode) {
            return std::make_shared<VellStream>(path, mode);
        },
                      [](const std::string& path, engine::FileMode mode,
                         engine::script::InRange<std::int32_t, 0, 1 << 24> bufferSize) {
                          return std::make_shared<VellStream>(path, mode,
                                                              static_cast<std::size_t>(bufferSize.value));
                      }>("New")
        .property<[]() { return static_cast<int>(VellStream::KEY.load()); },
                  [](engine::script::InRange<int, 0, 255> key) {
                      VellStream::KEY.store(static_cast<std::uint8_t>(key.value));
                  }>("KEY")
        .end();
}

}  // namespace LuaFramework
