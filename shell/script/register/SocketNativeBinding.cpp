/*
 * Registers the native socket for scripts, with its methods, its settings as writable fields and
 * its connection flag as read-only, and next to it a table of status numbers. Sending goes through
 * a wrapper so that a script may pass nil for the body; the other methods are bound directly.
 */
#include <optional>

#include "engine/script/Binding.h"
#include "shell/net/SocketNative.h"
#include "shell/net/SocketStatus.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

namespace {

using GameLib::socket::SocketNative;
using GameLib::socket::SocketStatus;

// nil stands for an absent body, which send reports like an empty one.
void sendBody(SocketNative& self, std::optional<engine::script::Bytes> data) {
    self.send(data.value_or(engine::script::Bytes{}));
}

// The status values as a table of constants.
struct SocketStatusValues {};

}  // namespace

void registerSocketNative(engine::script::ScriptState& state) {
    // The fields bound with var are stored without any check or notice to the socket. isConnect is
    // readonly, so scripts can ask for the connection state but not set it.
    state.beginClass<SocketNative>("GameLib.socket.SocketNative")
        .constructor<>()
        .method<&SocketNative::connect>("connect")
        .method<&SocketNative::startReceive>("startReceive")
        .method<&SocketNative::stopReceive>("stopReceive")
        .method<&SocketNative::handlerRecivePack>("handlerRecivePack")
        .method<&sendBody>("send")
        .method<&SocketNative::close>("close")
        .var<&SocketNative::ip>("ip")
        .var<&SocketNative::port>("port")
        .var<&SocketNative::isUseDns>("isUseDns")
        .var<&SocketNative::maxBachNum>("maxBachNum")
        .var<&SocketNative::closeTimeOut>("closeTimeOut")
        .readonly<&SocketNative::isConnect>("isConnect")
        .end();
    // The empty struct only gives beginClass a type to hang the constants on; no constructor is
    // bound. The casts turn the enumerators into plain integers, which scripts can compare with a
    // status number.
    state.beginClass<SocketStatusValues>("GameLib.socket.SocketStatus")
        .constant("Success", static_cast<int>(SocketStatus::Success))
        .constant("Failed", static_cast<int>(SocketStatus::Failed))
        .constant("Linking", static_cast<int>(SocketStatus::Linking))
        .constant("Closed", static_cast<int>(SocketStatus::Closed))
        .end();
}

}  // namespace LuaFramework
