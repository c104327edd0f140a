#pragma once

#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/core/MainThreadQueue.h"

namespace engine {

enum class LogType { Log, Warning, Error, Exception, Assert };

std::string_view logTypeName(LogType type);

// The engine log: every message goes to stderr and the log file, then to the
// subscribers. Threaded subscribers are called on the logging thread, inside the
// write, and may log again. Main-thread subscribers see messages of other threads
// in the next frame: they travel through the engine's main-thread queue, or, for a
// log without an engine, through a queue of the log's own that dispatchPending() drains.
class Log {
public:
    using Handler = std::function<void(const std::string& message, const std::string& stackTrace, LogType)>;

    Log();
    ~Log();

    void write(LogType type, std::string_view message, std::string_view stackTrace = {});
    void log(std::string_view message) { write(LogType::Log, message); }
    void warning(std::string_view message) { write(LogType::Warning, message); }
    void error(std::string_view message) { write(LogType::Error, message); }
    void exception(std::string_view message, std::string_view stackTrace = {}) {
        write(LogType::Exception, message, stackTrace);
    }

    int subscribe(Handler handler);
    int subscribeThreaded(Handler handler);
    void unsubscribe(int id);

    // Output. The file is truncated when opened; an empty path closes it.
    bool openFile(const std::string& path);
    const std::string& filePath() const { return filePath_; }
    void setEchoStderr(bool echo);
    bool echoesStderr();

    // Where messages of other threads wait for the main-thread subscribers; nullptr: the
    // log's own queue. The engine sets its queue and takes it back before the queue goes.
    // Main thread; what waits in the log's own queue is delivered first.
    void setMainThreadQueue(MainThreadQueue* queue);
    // For a log without an engine: delivers what other threads logged since the last call.
    void dispatchPending();
    // The thread whose subscribers count as main-thread ones.
    void setMainThread(std::thread::id id) { mainThread_ = id; }

private:
    struct Subscriber {
        int id;
        bool threaded;
        Handler handler;
    };
    using SubscriberList = std::vector<std::shared_ptr<Subscriber>>;

    int addSubscriber(bool threaded, Handler handler);
    void deliver(bool threaded, LogType type, const std::string& message, const std::string& stackTrace);

    std::mutex outputMutex_;
    FILE* file_ = nullptr;
    std::string filePath_;
    bool echoStderr_ = true;

    std::mutex subscribersMutex_;
    std::shared_ptr<const SubscriberList> subscribers_;
    int nextId_ = 1;

    std::mutex handOverMutex_;
    MainThreadQueue ownQueue_;
    MainThreadQueue* handOver_ = &ownQueue_;  // guarded by handOverMutex_
    std::thread::id mainThread_;
};

}  // namespace engine
