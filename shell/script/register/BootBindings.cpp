// LuaFramework.Util and LuaFramework.AppConst: static classes, so every member sits
// on the class table.
#include "engine/core/GameObject.h"
#include "engine/gfx/Camera.h"
#include "engine/pipeline/AdditionalCameraData.h"
#include "engine/script/Binding.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/Util.h"
#include "shell/script/register/ShellBindings.h"

namespace LuaFramework {

namespace {

// The number conversions take a number or its text; anything else fails to match
// an overload, which raises the binding layer's argument error.
template <class R, R (*F)(const NumberOrText&)>
R fromNumber(double value) {
    // F takes a NumberOrText, so the double converts to a temporary that lives until F returns. R
    // comes back by value, so nothing refers to that temporary afterwards.
    return F(value);
}
// The text twin exists because a script number arrives as a double, which holds whole numbers
// exactly only up to 2^53. For Long, 9007199254740993 passed as a number is already
// 9007199254740992 before F sees it, while the text "9007199254740993" reaches F with every digit.
template <class R, R (*F)(const NumberOrText&)>
R fromText(std::string value) {
    // The string is this call's own copy, so it can be moved into the temporary instead of copied
    // again.
    return F(std::move(value));
}

}  // namespace

// Each chain from beginClass to end describes one class, and the first is ended before the second
// begins. The quoted names are what scripts look up, so changing one breaks its callers even
// though the C++ still compiles.
void registerBootClasses(engine::script::ScriptState& state) {
    // Random, Child and Peer are overloaded in C++, so each static_cast picks one signature;
    // without it the address is ambiguous as a template argument. DataPath is a C++ function bound
    // as a read-only property, so scripts read it without parentheses, whereas AppContentPath is a
    // method and has to be called.
    state.beginClass<Util>("LuaFramework.Util")
        .constructor<>()
        .staticMethod<&fromNumber<int32_t, &Util::Int>, &fromText<int32_t, &Util::Int>>("Int")
        .staticMethod<&fromNumber<float, &Util::Float>, &fromText<float, &Util::Float>>("Float")
        .staticMethod<&fromNumber<int64_t, &Util::Long>, &fromText<int64_t, &Util::Long>>("Long")
        .staticMethod<static_cast<int (*)(int, int)>(&Util::Random),
                      static_cast<float (*)(float, float)>(&Util::Random)>("Random")
        .staticMethod<&Util::Uid>("Uid")
        .staticMethod<&Util::GetTime>("GetTime")
        .staticMethod<
            static_cast<engine::GameObject* (*)(engine::GameObject*, std::string_view)>(&Util::Child),
            static_cast<engine::GameObject* (*)(engine::Transform*, std::string_view)>(&Util::Child)>("Child")
        .staticMethod<
            static_cast<engine::GameObject* (*)(engine::GameObject*, std::string_view)>(&Util::Peer),
            static_cast<engine::GameObject* (*)(engine::Transform*, std::string_view)>(&Util::Peer)>("Peer")
        .staticMethod<&Util::md5>("md5")
        .staticMethod<&Util::md5file>("md5file")
        .staticMethod<&Util::ClearChild>("ClearChild")
        .staticMethod<&Util::GetRelativePath>("GetRelativePath")
        .staticMethod<&Util::GetFileText>("GetFileText")
        .staticMethod<&Util::AppContentPath>("AppContentPath")
        .staticMethod<&Util::Log>("Log")
        .staticMethod<&Util::LogWarning>("LogWarning")
        .staticMethod<&Util::LogError>("LogError")
        .staticMethod<&Util::CheckRuntimeFile>("CheckRuntimeFile")
        .staticMethod<&Util::CheckEnvironment>("CheckEnvironment")
        .staticMethod<&Util::GetPipelineCameraData>("GetPipelineCameraData")
        .readonly<&Util::DataPath>("DataPath")
        .readonly<&Util::NetAvailable>("NetAvailable")
        .readonly<&Util::IsWifi>("IsWifi")
        .end();

    // Version and the three Pc entries are bound with var, so scripts can assign them and native
    // code sees the change. The readonly entries refuse assignment. The last two hand over their
    // value here, at registration, rather than naming a member to bind.
    state.beginClass<AppConst>("LuaFramework.AppConst")
        .constructor<>()
        .staticMethod<&AppConst::InitPackagePath>("InitPackagePath")
        .staticMethod<&AppConst::GetPackageOutPath>("GetPackageOutPath")
        .staticMethod<&AppConst::GetPackageInPath>("GetPackageInPath")
        .var<&AppConst::Version>("Version")
        .var<&AppConst::PcLuaPath>("PcLuaPath")
        .var<&AppConst::PcResPath>("PcResPath")
        .var<&AppConst::PcLuaFramework>("PcLuaFramework")
        .readonly<&AppConst::AppName>("AppName")
        .readonly<&AppConst::LuaTempDir>("LuaTempDir")
        .readonly<&AppConst::ExtName>("ExtName")
        .readonly<&AppConst::AssetDir>("AssetDir")
        .readonly<&AppConst::FrameworkRoot>("FrameworkRoot")
        .readonly<&AppConst::PlayerMode>("PlayerMode")
        .constant("LuaByteMode", AppConst::LuaByteMode)
        .constant("GameFrameRate", AppConst::GameFrameRate)
        .end();
}

}  // namespace LuaFramework
