#pragma once

#include "engine/script/ScriptState.h"

namespace LuaFramework {

// The shell's classes as scripts see them. registerShellClasses registers them all in
// their fixed order: the global classes first, then the module tables LuaFramework,
// GameLib.socket, GameLib.hostLua, GameLib.ui, GameLib.encrypt, Game.Scene. It runs
// after the engine's classes, whose Behaviour is the base of every component here.
void registerShellClasses(engine::script::ScriptState& state);

void registerTouchTriggers(engine::script::ScriptState& state);  // TouchIgnore, TouchTrigger, DragTrigger
void registerBaseWebLoader(engine::script::ScriptState& state);  // BaseWebLoader
void registerDriver(engine::script::ScriptState& state);         // Driver
void registerRenderFeatures(
    engine::script::ScriptState& state);  // CameraBlurRenderFeature, RadiaBlurVolumeFeature
void registerVolumeComponents(engine::script::ScriptState& state);  // RadiaBlurGlobal, DispersionGlobal
void registerFileLoader(engine::script::ScriptState& state);        // FileLoaderManager, FileLoaderThread
void registerBootClasses(engine::script::ScriptState& state);   // LuaFramework.Util, LuaFramework.AppConst
void registerLuaBehaviour(engine::script::ScriptState& state);  // LuaFramework.LuaBehaviour
void registerLuaManager(engine::script::ScriptState& state);    // LuaFramework.LuaManager
void registerSDKManager(engine::script::ScriptState& state);    // LuaFramework.SDKManager
void registerSocketNative(engine::script::ScriptState& state);  // GameLib.socket.SocketNative, SocketStatus
void registerByteArray(engine::script::ScriptState& state);     // GameLib.socket.ByteArray
void registerHostLuaDelegate(engine::script::ScriptState& state);  // GameLib.hostLua.HostLuaDelegate
void registerUIScroll(
    engine::script::ScriptState& state);  // GameLib.ui.UIScrollContent, GameLib.ui.UIScrollView
void registerClickArea(engine::script::ScriptState& state);  // Engine.UI.ClickArea
void registerLinkImageText(
    engine::script::ScriptState& state);  // GameLib.ui.LinkImageText, LinkImageTextII and their events
void registerEncrypt(
    engine::script::ScriptState& state);  // GameLib.encrypt.Encrypt, AssetBundleEncryptStream, VellStream
void registerGameScene(
    engine::script::ScriptState& state);  // Game.Scene.SceneData, Game.Scene.ColliderTrigger

}  // namespace LuaFramework
