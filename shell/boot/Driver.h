#pragma once

#include <memory>

#include "engine/core/Behaviour.h"
#include "engine/core/Object.h"
#include "engine/script/ScriptFunction.h"
#include "engine/script/ScriptValue.h"
#include "shell/script/ClassRegistration.h"

namespace engine {
class GameObject;
class RenderPipelineAsset;
class ScriptableRendererData;
namespace ui {
class Image;
}
}  // namespace engine

class FileLoaderManager;

// The first component of the client, on the object "Driver" of "InitScene": it
// prepares the screen, the loading view and the configuration, hands over to the
// script bootstrap, and then pumps every frame into the scripts.
class Driver : public engine::Behaviour {
public:
    Driver();
    // The registration of the shell's classes goes on to the runtime manager the boot starts.
    explicit Driver(LuaFramework::ShellClassRegistration shellClasses);
    const char* typeName() const override { return "Driver"; }

    bool isShowFPS = false;
    float _lastUpdateShowTime = 0;
    float _updateShowDeltaTime = 0.5f;
    int _frameUpdate = 0;
    float fps = 0;
    bool useConsole = true;
    engine::Ref<engine::ui::Image> loadBg;
    engine::Ref<engine::GameObject> imgGo;
    engine::Ref<engine::ui::Image> logoIcon;
    engine::Ref<engine::GameObject> logoGo;
    std::shared_ptr<FileLoaderManager> fileLoaderManager;
    std::shared_ptr<engine::RenderPipelineAsset> currentPipeline;
    std::shared_ptr<engine::ScriptableRendererData> currentRendererData;
    bool _isScreenShot = false;
    engine::script::ScriptFunction _screenShotCallBack;
    engine::script::ScriptValue _screenShotTarget;

    // The screenshot is taken at the end of the frame after the next late update;
    // a second request before then replaces the first.
    void startScreenShot(engine::script::ScriptFunction callBack, engine::script::ScriptValue target);

    // The background scale for a screen, as the loading view uses it.
    static float backgroundScale(int width, int height, bool matchHeight);
    static bool matchesHeight(int width, int height);

protected:
    void awake() override;
    void start() override;
    void update() override;
    void lateUpdate() override;
    void fixedUpdate() override;
    void onApplicationPause(bool paused) override;
    void onGUI() override;

private:
    LuaFramework::ShellClassRegistration shellClasses_ = nullptr;

    // The boot steps of awake, in order.
    void boot();
    void initConsole();
    void createFileLoaderManager();
    void readPipeline();
    bool setupLoadingView();
    void loadFirstBg2();
    void initConfig();
    void initLua();
    void checkScreenShot();
    engine::Routine captureScreen();
};
