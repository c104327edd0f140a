#include "shell/boot/GameManager.h"

#include <filesystem>
#include <fstream>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/net/WebRequest.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/BootState.h"
#include "shell/boot/Util.h"
#include "shell/script/LuaManager.h"
#include "shell/sdk/SDKManager.h"

namespace LuaFramework {

namespace fs = std::filesystem;

namespace {

bool writeFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return !out.fail();
}

}  // namespace

void GameManager::Init() {
    try {
        engine::Engine& engine = engine::Engine::current();
        auto* sdk = gameObject()->addComponent<SDKManager>();
        std::string sdkVer = sdk->ucall(4, "").value_or("");
        if (!sdkVer.empty()) AppConst::Version = sdkVer;
        Util::Log("==== sdkVer=" + sdkVer + ",version=" + AppConst::Version);
        AppConst::InitPackagePath();
        if (engine.application().isMobilePlatform()) {
            CheckExtractResource();
        } else {
            OnResourceInited();
        }
        engine.screen().setSleepTimeout(engine::Screen::NeverSleep);
        engine.application().setTargetFrameRate(AppConst::GameFrameRate);
    } catch (const std::exception& e) {
        // What fails here leaves the game unstarted: say so rather than sit on a blank screen.
        BootState::stopForGood(std::string("the script bootstrap failed: ") + e.what() +
                               "; the client cannot start");
    }
}

void GameManager::CheckExtractResource() {
    const std::string& out = AppConst::GetPackageOutPath();
    std::error_code ec;
    fs::create_directories(out + "gamelua", ec);
    const std::string luaFolder = out + "gamelua/";
    for (const std::string& name : luaFileList) {
        if (!fs::exists(luaFolder + name, ec)) {
            _extractIndex = 0;
            startRoutine(OnExtractResource(0));
            return;
        }
    }
    OnResourceInited();
}

engine::Routine GameManager::OnExtractResource(int index) {
    const std::string& name = luaFileList[static_cast<size_t>(index)];
    const std::string source = AppConst::GetPackageInPath() + "gamelua/" + name;
    const std::string target = AppConst::GetPackageOutPath() + "gamelua/" + name;
    Util::Log("解包lua文件:" + source + ">>" + target);

    // Without its start-up files the client cannot start, and a restart would only fail the
    // same way: a file that cannot be extracted ends the boot with one clear line, and no
    // target is left behind that a later boot would take for extracted.
    if (engine::Engine::current().application().platform() == engine::PlatformKind::Android) {
        // Inside the application package: only a web request reads it.
        auto request = engine::WebRequest::get(source);
        request->send();
        co_await request->wait();
        std::error_code ec;
        fs::remove(target, ec);
        if (request->result() != engine::WebResult::Success) {
            BootState::stopForGood("start-up file " + source +
                                   " cannot be read from the application package: " + request->error() +
                                   "; the client cannot start");
            co_return;
        }
        if (!writeFile(target, request->data())) {
            fs::remove(target, ec);
            BootState::stopForGood("start-up file " + target + " cannot be written; the client cannot start");
            co_return;
        }
        co_await engine::nextFrame();
    } else {
        std::error_code ec;
        fs::remove(target, ec);
        fs::copy_file(source, target, ec);
        if (ec) {
            BootState::stopForGood("start-up file " + source + " cannot be copied to " + target + ": " +
                                   ec.message() + "; the client cannot start");
            co_return;
        }
    }
    co_await engine::endOfFrame();
    ++_extractIndex;
    if (_extractIndex >= static_cast<int>(luaFileList.size())) {
        OnResourceInited();
    } else {
        startRoutine(OnExtractResource(_extractIndex));
    }
}

void GameManager::OnResourceInited() {
    try {
        gameObject()->addComponent<LuaManager>(shellClasses_);
        if (LuaManager* manager = LuaManager::instance.get()) manager->InitStart();
    } catch (const std::exception& e) {
        // A failing main script restarts the boot inside InitStart; what escapes it (a missing
        // start-up script of the binding layer, say) no restart repairs.
        BootState::stopForGood(std::string("the script runtime failed to start: ") + e.what() +
                               "; the client cannot start");
    }
}

}  // namespace LuaFramework
