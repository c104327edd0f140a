/*
 * Runs the boot from awake and afterwards relays the engine's callbacks to the scripts. The boot
 * steps build on each other: the background needs the loading view's image, and GameManager is
 * added last because it starts the script side on the state prepared here. A standard exception
 * that leaves these steps stops the client through BootState, while a missing view or picture only
 * costs a warning. Screenshots take a path of their own: startScreenShot stores a request,
 * lateUpdate picks it up, and captureScreen delivers the texture.
 */
#include "shell/boot/Driver.h"

#include "engine/assets/AssetPackage.h"
#include "engine/assets/ComponentFactoryRegistry.h"
#include "engine/assets/Instantiate.h"
#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/gfx/ScreenCapture.h"
#include "engine/gfx/Sprite.h"
#include "engine/pipeline/RenderPipelineAsset.h"
#include "engine/ui/CanvasScaler.h"
#include "engine/ui/Gui.h"
#include "engine/ui/Image.h"
#include "shell/boot/AppConst.h"
#include "shell/boot/BootState.h"
#include "shell/boot/ConfigXml.h"
#include "shell/boot/GameManager.h"
#include "shell/boot/SceneComponents.h"
#include "shell/log/FrameRateLabel.h"
#include "shell/log/GameLog.h"
#include "shell/log/WinConsole.h"
#include "shell/res/FileLoaderManager.h"
#include "shell/script/HostLuaDelegate.h"
#include "shell/script/LuaManager.h"

using engine::Engine;
using engine::GameObject;
using GameLib::hostLua::HostLuaDelegate;
using LuaFramework::AppConst;

namespace {

engine::Log& console() {
    return Engine::current().log();
}

}  // namespace

Driver::Driver() = default;

Driver::Driver(LuaFramework::ShellClassRegistration shellClasses) : shellClasses_(shellClasses) {}

// Only records the request; checkScreenShot starts the capture, so nothing is read from the screen
// here.
void Driver::startScreenShot(engine::script::ScriptFunction callBack, engine::script::ScriptValue target) {
    _isScreenShot = true;
    _screenShotCallBack = std::move(callBack);
    _screenShotTarget = std::move(target);
}

// True from 16:9 upwards: 1920x1080 just meets the limit, while 2048x1536 gives 1.33 and is false.
bool Driver::matchesHeight(int width, int height) {
    return static_cast<float>(width) / static_cast<float>(height) >= 1.7777778f;
}

// Converts the screen's free dimension into canvas units and divides it by a fixed size. At
// 3200x1080 with matchHeight, 3200 / (1080 / 1008) is about 2987, and 2987 / 2600 gives 1.149. At
// 2048x1536 without it, 1536 / (2048 / 1792) is 1344, and 1344 / 1250 gives 1.075.
float Driver::backgroundScale(int width, int height, bool matchHeight) {
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    return matchHeight ? w / (h / 1008.0f) / 2600.0f : h / (w / 1792.0f) / 1250.0f;
}

// ---- boot, when the component is created ---------------------------------

void Driver::awake() {
    try {
        boot();
    } catch (const std::exception& e) {
        // Without the hand-over to the bootstrap nothing would ever start: say so.
        LuaFramework::BootState::stopForGood(std::string("the boot failed: ") + e.what() +
                                             "; the client cannot start");
    }
}

void Driver::boot() {
    Engine& engine = Engine::current();
    // Replaces the member's default of true, and must come before initConsole, which reads it.
    useConsole = engine.application().platform() == engine::PlatformKind::Desktop;
    initConsole();

    engine::Screen& screen = engine.screen();
    screen.setOrientation(engine::ScreenOrientation::AutoRotation);
    screen.autorotateToLandscapeLeft = true;
    screen.autorotateToLandscapeRight = true;
    screen.autorotateToPortrait = false;
    screen.autorotateToPortraitUpsideDown = false;

    createFileLoaderManager();
    readPipeline();
    console().log("屏幕宽高:" + std::to_string(screen.width()) + "*" + std::to_string(screen.height()));

    // A restart skips this block: the view is still there, and the AppConst paths and the GameLog
    // are static and keep their values. The new Driver's image references then stay unset. If an
    // earlier boot could not build the view, this boot tries again.
    if (!LuaFramework::BootState::isRestart()) {
        if (setupLoadingView()) loadFirstBg2();
        initConfig();
    }
    initLua();
}

void Driver::initConsole() {
    // The object survives scene changes, so a later boot can find it here and does not open a
    // second one.
    if (!useConsole || GameObject::find("Console")) return;
    GameObject* console = GameObject::create("Console");
    console->addComponent<WinConsole>();
    GameObject::dontDestroyOnLoad(console);
}

void Driver::createFileLoaderManager() {
    // GameManager calls InitPackagePath only later, so in a fresh process this is still the
    // default root.
    const std::string& folder = AppConst::GetPackageOutPath();
    fileLoaderManager = std::make_shared<FileLoaderManager>(folder, folder);
}

void Driver::readPipeline() {
    currentPipeline = engine::GraphicsSettings::currentRenderPipeline();
    // Cleared first, so that a missing pipeline or an empty renderer list leaves no older renderer
    // behind.
    currentRendererData.reset();
    if (currentPipeline && !currentPipeline->rendererDataList().empty()) {
        currentRendererData = currentPipeline->rendererDataList().front();
    }
}

// A damaged view counts as a missing one: the boot goes on without it.
bool Driver::setupLoadingView() {
    Engine& engine = Engine::current();
    auto package = LuaFramework::BootState::loadingViewPackage(engine.application().streamingAssetsPath() +
                                                               "/ui$loadingview.u");
    // The failed load has already been logged by BootState.
    if (!package) return false;
    GameObject* instance = nullptr;
    try {
        auto view = package->loadTemplate("LoadingGo");
        if (!view) {
            console().warning("the loading view package holds no template LoadingGo");
            return false;
        }
        engine::ComponentFactoryRegistry registry;
        // Filled before instantiate receives it, so the template's components can be created.
        LuaFramework::registerSceneComponents(registry);
        instance = engine::instantiate(*view, registry);
    } catch (const std::exception& e) {
        console().warning(std::string("the loading view cannot be built, the boot goes on without it: ") +
                          e.what());
        return false;
    }
    // BootState::isRestart looks for exactly this name; remembering the instance below also covers
    // a view that scripts have hidden.
    instance->setName("LoadingGo");
    GameObject::dontDestroyOnLoad(instance);
    LuaFramework::BootState::rememberLoadingView(instance);

    engine::Transform* bg = instance->transform()->find("LoadingCanvas/loadingView/bgImg");
    engine::Transform* logo = instance->transform()->find("LoadingCanvas/loadingView/logo");
    // A missing child or component leaves its reference null, and the later steps skip it instead
    // of failing the boot.
    imgGo = bg ? bg->gameObject() : nullptr;
    loadBg = bg ? bg->gameObject()->getComponent<engine::ui::Image>() : nullptr;
    logoGo = logo ? logo->gameObject() : nullptr;
    logoIcon = logo ? logo->gameObject()->getComponent<engine::ui::Image>() : nullptr;
    if (logoGo) logoGo->setActive(false);

    const int w = engine.screen().width(), h = engine.screen().height();
    const bool matchHeight = matchesHeight(w, h);
    if (auto* scaler = instance->getComponentInChildren<engine::ui::CanvasScaler>(true)) {
        // Uses the same matchHeight as backgroundScale below; the two must agree, or the scale
        // would be worked out for the wrong axis.
        scaler->setMatchWidthOrHeight(matchHeight ? 1.0f : 0.0f);
    }
    if (imgGo) {
        // Hidden until loadFirstBg2 has a picture for it.
        imgGo->setActive(false);
        float s = backgroundScale(w, h, matchHeight);
        // The scale only enlarges: 1.149 is applied, while 2340x1080 gives 0.84 and leaves the
        // template's own scale.
        if (s > 1) imgGo->transform()->setLocalScale({s, s, 1});
    }
    return true;
}

// A damaged background counts as a missing one: it stays hidden and the boot goes on.
void Driver::loadFirstBg2() {
    auto package = LuaFramework::BootState::backgroundPackage(
        Engine::current().application().streamingAssetsPath() + "/outpic$loadingbg.jpg.u");
    if (!package) return;
    engine::TexturePtr texture;
    try {
        texture = package->loadTexture("loadingBg");
    } catch (const std::exception& e) {
        console().warning(std::string("the loading background cannot be read, it stays hidden: ") + e.what());
        return;
    }
    if (!texture || !loadBg || !imgGo) return;
    // The whole texture, pivot at its bottom-left corner (the sprite frame is y-down).
    auto sprite = std::make_shared<engine::Sprite>(
        texture,
        engine::Rect{0, 0, static_cast<float>(texture->width()), static_cast<float>(texture->height())},
        engine::Vec2{0, 1}, "loadingBg");
    // The sprite is set before the object is shown, so the image never appears without its
    // picture.
    loadBg->setSprite(std::move(sprite));
    imgGo->setActive(true);
}

// Desktop takes its paths from the configuration file; a mobile platform, where PlayerMode is 3,
// gets a GameLog instead.
void Driver::initConfig() {
    Engine& engine = Engine::current();
    if (AppConst::PlayerMode() == 1 || AppConst::PlayerMode() == 2) {
        LuaFramework::ConfigXml config = LuaFramework::ConfigXml::readFile("config.xml");
        if (!config.warning.empty()) console().warning(config.warning);
        if (config.read) {
            AppConst::PcLuaPath = config.luaPath;
            AppConst::PcResPath = config.resPath;
            AppConst::PcLuaFramework = config.luaFrameworkPath;
        }
        const std::string& data = engine.application().dataPath();
        // Defaults fill each empty value separately, so a file that gives only resPath keeps it
        // and gets the other two from the data folder.
        if (AppConst::PcLuaFramework.empty()) AppConst::PcLuaFramework = data + "/StreamingAssets/lua/";
        if (AppConst::PcLuaPath.empty()) AppConst::PcLuaPath = data + "/StreamingAssets/gamelua/";
        if (AppConst::PcResPath.empty()) AppConst::PcResPath = data + "/StreamingAssets/";
    } else {
        LuaFramework::GameLog::instance =
            std::make_unique<LuaFramework::GameLog>(LuaFramework::LogOutputWay::ALL);
    }
}

void Driver::initLua() {
    console().log("~~~~~~~~~initLua~~~~~~~");
    // GameManager runs its Init from awake, and passes the registration on to the LuaManager it
    // adds.
    gameObject()->addComponent<LuaFramework::GameManager>(shellClasses_);
}

// ---- every frame ---------------------------------------------------------

void Driver::start() {
    // Without this starting point the first frame rate would be averaged over the whole time since
    // start-up.
    _lastUpdateShowTime = static_cast<float>(Engine::current().time().realtimeSinceStartup());
}

void Driver::update() {
    Engine& engine = Engine::current();
    const float delta = engine.time().deltaTime();
    HostLuaDelegate::instance().setHostToLuaTickCallBack(delta);
    // An error out of it (a web load's callback) ends this frame's pass here.
    if (fileLoaderManager) fileLoaderManager->tick(delta);
    // There is no LuaManager until GameManager has finished its preparation, which on phones can
    // include extracting files over several frames, so the call is skipped until then.
    if (auto* lua = LuaFramework::LuaManager::instance.get()) lua->Call("gameTick", delta);
    if (isShowFPS) {
        ++_frameUpdate;
        const float now = static_cast<float>(engine.time().realtimeSinceStartup());
        // Averages over at least _updateShowDeltaTime: 15 frames in 0.5 s give 30. The real
        // elapsed time is the divisor, so a long frame does not distort the result.
        if (now - _lastUpdateShowTime >= _updateShowDeltaTime) {
            fps = static_cast<float>(_frameUpdate) / (now - _lastUpdateShowTime);
            _frameUpdate = 0;
            _lastUpdateShowTime = now;
        }
    }
}

void Driver::lateUpdate() {
    HostLuaDelegate::instance().setCSTOLuaLateCallBack(Engine::current().time().deltaTime());
    // Checked after the scripts' late callback, so a screenshot requested there is still taken in
    // this frame.
    checkScreenShot();
}

void Driver::fixedUpdate() {
    HostLuaDelegate::instance().setCSTOLuaFixedCallBack(Engine::current().time().fixedDeltaTime());
}

void Driver::onApplicationPause(bool paused) {
    HostLuaDelegate::instance().setCSTOLuaAppPauseCallBack(paused);
}

void Driver::onGUI() {
    if (isShowFPS) LuaFramework::drawFrameRateLabel(fps);
}

void Driver::checkScreenShot() {
    if (!_isScreenShot) return;
    // Cleared before the routine starts, so one request starts one capture and not one per frame.
    _isScreenShot = false;
    startRoutine(captureScreen());
}

engine::Routine Driver::captureScreen() {
    // Waits until the frame has been drawn; reading earlier would miss part of the picture.
    co_await engine::endOfFrame();
    engine::TexturePtr texture = engine::ScreenCapture::captureScreenshotAsTexture();
    // Taken out before the call, so that a request made inside the callback keeps its own.
    engine::script::ScriptFunction callback = std::move(_screenShotCallBack);
    engine::script::ScriptValue target = std::move(_screenShotTarget);
    // A moved-from object need not be empty, so both members are reset explicitly and release what
    // they held for the script.
    _screenShotCallBack = {};
    _screenShotTarget = {};
    if (callback) callback.call(target, texture);
}
