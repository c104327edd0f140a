/*
 * Carries calls between the game and its Java host. One mutex guards both the current activity and
 * the attached engine. Messages from the host are queued for the engine's main thread, and the
 * target object is looked up by name only when the queue is drained.
 */
#include "engine/platform/JavaBridge.h"

#include <mutex>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"

namespace engine {

namespace {
std::mutex bridgeMutex;
std::shared_ptr<HostActivity> activity;
Engine* attached = nullptr;

// Main thread, in the frame's drain of the main-thread queue.
void deliver(Engine& engine, const std::string& objectName, const std::string& method,
             const std::string& text) {
    GameObject* object = engine.world().find(objectName);
    if (!object) {
        engine.log().warning("message " + method + " for " + objectName +
                             " is dropped: no active object of that name");
    } else if (object->sendMessage(method, text) == 0) {
        engine.log().warning("message " + method + " for " + objectName +
                             " is dropped: nothing on it receives it");
    }
}
}  // namespace

std::shared_ptr<HostActivity> JavaPlayerClass::currentActivity() {
    // The caller gets its own share, so the activity outlives a replacement while it is in use.
    std::lock_guard lock(bridgeMutex);
    return activity;
}

void JavaPlayerClass::setCurrentActivity(std::shared_ptr<HostActivity> a) {
    std::lock_guard lock(bridgeMutex);
    activity = std::move(a);
}

bool JavaPlayerClass::sendMessage(const std::string& objectName, const std::string& method,
                                  const std::string& text) {
    // Posted under the lock, so that the engine cannot be detached (and go) meanwhile.
    std::lock_guard lock(bridgeMutex);
    if (!attached) return false;
    // The strings are copied because this call returns before delivery; the engine is captured by
    // reference and must still exist when its queue runs.
    attached->mainThread().post(
        [&engine = *attached, objectName, method, text] { deliver(engine, objectName, method, text); });
    return true;
}

JavaPlayerClass::Attachment::Attachment(Engine& engine) : engine_(&engine) {
    std::lock_guard lock(bridgeMutex);
    attached = engine_;
}

JavaPlayerClass::Attachment::~Attachment() {
    std::lock_guard lock(bridgeMutex);
    // If B attached after A, ending A leaves B attached; ending B leaves none, as A is not
    // restored.
    if (attached == engine_) attached = nullptr;
}

}  // namespace engine
