#include "engine/platform/JavaBridge.h"

#include <mutex>

namespace engine {

namespace {
std::mutex activityMutex;
std::shared_ptr<HostActivity> activity;
}  // namespace

std::shared_ptr<HostActivity> JavaPlayerClass::currentActivity() {
    std::lock_guard lock(activityMutex);
    return activity;
}

void JavaPlayerClass::setCurrentActivity(std::shared_ptr<HostActivity> a) {
    std::lock_guard lock(activityMutex);
    activity = std::move(a);
}

}  // namespace engine
