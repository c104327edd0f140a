#include "engine/core/Object.h"

#include <atomic>

namespace engine {

namespace {
std::atomic<int> nextInstanceId{1};
}

Object::Object() : id_(nextInstanceId.fetch_add(1)), life_(std::make_shared<ObjectLife>()) {
    life_->object = this;
}

Object::~Object() {
    life_->object = nullptr;
}

}  // namespace engine
