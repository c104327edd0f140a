#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "engine/core/OwnedThreads.h"
#include "shell/net/SocketBodyQueue.h"

namespace GameLib::socket {

class SocketConnection;

// The client's TCP connection to the game server. It connects asynchronously, sends
// length-framed bodies, reassembles incoming frames on a receive thread of its own and hands
// the bodies to the scripts, in batches, when they call handlerRecivePack on the main thread.
// Status and bodies reach the scripts through the socket channels of the callback hub.
class SocketNative {
public:
    using Body = std::vector<uint8_t>;

    SocketNative();
    ~SocketNative();
    SocketNative(const SocketNative&) = delete;
    SocketNative& operator=(const SocketNative&) = delete;

    void connect(const std::string& ip, int port);
    bool isConnect() const;
    void startReceive();
    void stopReceive();
    void handlerRecivePack();
    // An empty span stands for an absent body as well. Throws std::length_error for a body the
    // 16-bit length cannot carry.
    void send(std::span<const uint8_t> data);
    void close();

    // Bodies waiting for handlerRecivePack (main thread).
    size_t queuedBodies() const;
    // Their bytes, and the most there have been since this client was made.
    size_t queuedBytes() const;
    size_t peakQueuedBytes() const;

    // The most body bytes that wait for handlerRecivePack. While they are there the receive
    // thread reads no more, so the server's sends wait in TCP flow control; nothing is dropped.
    // At least one body of the largest size always fits.
    void setMaxQueueBytes(size_t bytes);
    size_t maxQueueBytes() const;
    static constexpr size_t defaultMaxQueueBytes = size_t{4} << 20;

    std::string ip;
    int port = 0;
    bool isUseDns = false;
    int maxBachNum = 30;
    int closeTimeOut = 60000;  // for the scripts; the client never reads it
    static constexpr int16_t headerLen = 2;
    static constexpr size_t maxBodySize = 32767;

    // The queue and what the receive thread reads, shared with that thread so that it may end
    // after this object. `receiveQueue` is guarded by `locker`, one lock for every client; the
    // main thread swaps it with `handing`, empty, and hands the bodies over from there.
    struct ReadEnd;
    struct Inbox {
        SocketBodyQueue receiveQueue;
        // receiveQueue.size(), written under `locker`: a pump that finds nothing takes no lock.
        std::atomic<size_t> arrived{0};
        SocketBodyQueue handing;  // main thread only
        // Bytes of the bodies in receiveQueue and handing: raised by the receive thread under
        // `locker`, lowered by the main thread as it hands each body over.
        std::atomic<size_t> queuedBytes{0};
        size_t peakQueuedBytes = 0;  // guarded by `locker`
        std::atomic<size_t> maxQueueBytes{defaultMaxQueueBytes};
        // A receive thread waiting for the main thread to make room.
        std::mutex roomMutex;
        std::condition_variable_any roomMade;
        std::atomic<bool> waitingForRoom{false};
        uint64_t generation = 0;  // bumped by close: receivers of an older one append nothing
        std::mutex readEndMutex;
        std::condition_variable_any readEndChanged;
        std::shared_ptr<ReadEnd> readEnd;  // the connection to read, once reported
    };
    // A reported connection and a descriptor of its own for the receive thread.
    struct ReadEnd {
        std::shared_ptr<SocketConnection> connection;
        int fd = -1;  // closed by the receive thread once it is done with it, else here
        ~ReadEnd();
    };
    static std::mutex locker;

private:
    void publishReadEnd(std::shared_ptr<SocketConnection> connection);
    void wakeReceiver();

    std::shared_ptr<SocketConnection> socket;
    engine::OwnedThread thread;
    std::atomic<bool> isReceive{false};
    std::shared_ptr<Inbox> inbox_;
    uint64_t closes_ = 0;       // main thread: a batch stops when a callback closes
    bool dispatching_ = false;  // main thread: handing a batch over
};

}  // namespace GameLib::socket
