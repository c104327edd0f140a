/*
 * Connects a behaviour to the world of its object: enabling is reported there, routines and timed
 * calls go to its scheduler, and named methods and messages are looked up in the behaviour's own
 * maps. Without an object, stopping routines and the invoke calls throw std::logic_error, while
 * setEnabled only records the flag.
 */
#include "engine/core/Behaviour.h"

#include <stdexcept>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Scheduler.h"
#include "engine/core/World.h"

namespace engine {

namespace {
Scheduler& schedulerOf(const Behaviour& b) {
    if (!b.gameObject()) throw std::logic_error("behaviour is not attached to a scene object");
    return b.gameObject()->world().scheduler();
}
}  // namespace

Behaviour::~Behaviour() = default;

void Behaviour::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    // Set before the world is told, so that it finds the new value.
    enabled_ = enabled;
    if (gameObject()) gameObject()->world().enabledChanged(*this);
}

bool Behaviour::isActiveAndEnabled() const {
    return alive() && enabled_ && gameObject() && gameObject()->activeInHierarchy();
}

RoutineId Behaviour::startRoutine(Routine routine) {
    // enabled_ is not asked: a disabled behaviour on an active object can still start routines. A
    // result of 0 means that nothing was started.
    if (!alive() || !gameObject() || !gameObject()->activeInHierarchy()) {
        if (gameObject()) {
            gameObject()->world().log().warning(
                std::string("A routine cannot start on an inactive object: ") + gameObject()->name());
        }
        return 0;
    }
    return schedulerOf(*this).start(*this, std::move(routine));
}

void Behaviour::stopRoutine(RoutineId id) {
    schedulerOf(*this).stop(id);
}

void Behaviour::stopAllRoutines() {
    schedulerOf(*this).stopAll(*this);
}

void Behaviour::invoke(const std::string& name, float seconds) {
    // A repeat rate of 0 stands for a single call.
    schedulerOf(*this).invoke(*this, name, seconds, 0);
}

void Behaviour::invokeRepeating(const std::string& name, float seconds, float repeatRate) {
    schedulerOf(*this).invoke(*this, name, seconds, repeatRate);
}

void Behaviour::cancelInvoke(const std::string& name) {
    schedulerOf(*this).cancelInvoke(*this, &name);
}

void Behaviour::cancelInvoke() {
    // A null name cancels the calls of every name.
    schedulerOf(*this).cancelInvoke(*this, nullptr);
}

bool Behaviour::isInvoking(const std::string& name) const {
    return schedulerOf(*this).isInvoking(*this, name);
}

void Behaviour::defineMethod(std::string name, std::function<void()> method) {
    // A second definition under the same name replaces the first.
    methods_[std::move(name)] = std::move(method);
}

void Behaviour::defineMessage(std::string name, std::function<void(const std::string&)> handler) {
    messages_[std::move(name)] = std::move(handler);
}

bool Behaviour::callMethod(const std::string& name) {
    auto it = methods_.find(name);
    if (it == methods_.end()) return false;
    auto method = it->second;  // the call may redefine it
    method();
    return true;
}

bool Behaviour::receiveMessage(const std::string& name, const std::string& argument) {
    auto it = messages_.find(name);
    if (it == messages_.end()) return false;
    // Copied as in callMethod: a handler that redefines its own message would otherwise destroy
    // the function being run.
    auto handler = it->second;
    handler(argument);
    return true;
}

}  // namespace engine
