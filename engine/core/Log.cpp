#include "engine/core/Log.h"

#include <algorithm>

namespace engine {

namespace {
// A subscriber that logs from inside may recurse; this caps a runaway loop.
thread_local int deliveryDepth = 0;
// Counted per thread. With a handler that logs on every call, deliveries run at depths 0 to 7; the
// next nested message is still written out but reaches no subscriber.
constexpr int kMaxDeliveryDepth = 8;
}  // namespace

std::string_view logTypeName(LogType type) {
    switch (type) {
        case LogType::Log:
            return "Log";
        case LogType::Warning:
            return "Warning";
        case LogType::Error:
            return "Error";
        case LogType::Exception:
            return "Exception";
        case LogType::Assert:
            return "Assert";
    }
    return "Log";
}

// The list is never null, so deliver can use its snapshot unchecked. The constructing thread
// counts as the main one until setMainThread.
Log::Log() : subscribers_(std::make_shared<SubscriberList>()), mainThread_(std::this_thread::get_id()) {}

Log::~Log() {
    if (file_) std::fclose(file_);
}

// The old file is closed before the new one is tried, so a failed open leaves no file and an empty
// filePath_.
bool Log::openFile(const std::string& path) {
    std::lock_guard lock(outputMutex_);
    if (file_) std::fclose(file_);
    file_ = nullptr;
    filePath_.clear();
    if (path.empty()) return true;
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) return false;
    filePath_ = path;
    return true;
}

// Other threads may be writing while the main thread turns the echo off or on.
void Log::setEchoStderr(bool echo) {
    std::lock_guard lock(outputMutex_);
    echoStderr_ = echo;
}

bool Log::echoesStderr() {
    std::lock_guard lock(outputMutex_);
    return echoStderr_;
}

void Log::write(LogType type, std::string_view message, std::string_view stackTrace) {
    std::string msg(message), stack(stackTrace);
    {
        std::lock_guard lock(outputMutex_);
        std::string line;
        // 16 covers the longest prefix, "Exception: " with 11 characters, and two newlines.
        line.reserve(msg.size() + stack.size() + 16);
        if (type != LogType::Log) line.append(logTypeName(type)).append(": ");
        line.append(msg).push_back('\n');
        if (!stack.empty()) line.append(stack).push_back('\n');
        if (echoStderr_) std::fwrite(line.data(), 1, line.size(), stderr);
        if (file_) {
            std::fwrite(line.data(), 1, line.size(), file_);
            // Flushed per message, so that lines already logged survive a crash of the process.
            std::fflush(file_);
        }
    }
    // outputMutex_ is released by now; a handler that logs would otherwise lock it twice.
    deliver(true, type, msg, stack);
    if (std::this_thread::get_id() == mainThread_) {
        deliver(false, type, msg, stack);
    } else {
        // Held across the post, so once setMainThreadQueue has switched queues no thread is still
        // posting to the old one.
        std::lock_guard lock(handOverMutex_);
        handOver_->post([this, type, msg = std::move(msg), stack = std::move(stack)] {
            deliver(false, type, msg, stack);
        });
    }
}

void Log::deliver(bool threaded, LogType type, const std::string& message, const std::string& stackTrace) {
    if (deliveryDepth >= kMaxDeliveryDepth) return;
    std::shared_ptr<const SubscriberList> snapshot;
    {
        std::lock_guard lock(subscribersMutex_);
        // A subscriber removed during this delivery may still be called, and the snapshot keeps it
        // alive until then.
        snapshot = subscribers_;
    }
    ++deliveryDepth;
    for (const auto& s : *snapshot) {
        if (s->threaded != threaded) continue;
        try {
            s->handler(message, stackTrace, type);
        } catch (...) {
            // A failing subscriber must not take the logging thread down.
        }
    }
    --deliveryDepth;
}

void Log::setMainThreadQueue(MainThreadQueue* queue) {
    {
        // Switched before the drain, so that new messages no longer enter the queue being emptied.
        std::lock_guard lock(handOverMutex_);
        handOver_ = queue ? queue : &ownQueue_;
    }
    ownQueue_.drain(*this);
}

void Log::dispatchPending() {
    ownQueue_.drain(*this);
}

int Log::subscribe(Handler handler) {
    return addSubscriber(false, std::move(handler));
}

int Log::subscribeThreaded(Handler handler) {
    return addSubscriber(true, std::move(handler));
}

// Copy on write: a delivery in progress keeps the list it started with.
int Log::addSubscriber(bool threaded, Handler handler) {
    std::lock_guard lock(subscribersMutex_);
    auto list = std::make_shared<SubscriberList>(*subscribers_);
    int id = nextId_++;
    list->push_back(std::make_shared<Subscriber>(Subscriber{id, threaded, std::move(handler)}));
    subscribers_ = std::move(list);
    return id;
}

void Log::unsubscribe(int id) {
    std::lock_guard lock(subscribersMutex_);
    auto list = std::make_shared<SubscriberList>(*subscribers_);
    std::erase_if(*list, [id](const auto& s) { return s->id == id; });
    subscribers_ = std::move(list);
}

}  // namespace engine
