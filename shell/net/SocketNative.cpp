#include "shell/net/SocketNative.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <asio/ip/address_v4.hpp>
#include <asio/ip/tcp.hpp>
#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <stop_token>

#include "engine/core/Engine.h"
#include "engine/net/IoThread.h"
#include "shell/net/SocketConnection.h"
#include "shell/net/SocketFrameReader.h"
#include "shell/net/SocketStatus.h"
#include "shell/script/HostLuaDelegate.h"

namespace GameLib::socket {

using GameLib::hostLua::HostLuaDelegate;

std::mutex SocketNative::locker;

namespace {

constexpr int kReadinessWaitMs = 10;  // how often a blocked reader looks at its stop flag
constexpr size_t kReceiveChunk = 64000;

void sendStatus(SocketStatus status) {
    HostLuaDelegate::instance().setCSTOLuaSocketStatusCallBack(static_cast<int>(status));
}

void logError(const std::string& text) {
    if (auto* engine = engine::Engine::currentOrNull()) engine->log().error(text);
}

asio::ip::tcp::endpoint resolve(const std::string& ip, int port, bool useDns) {
    if (port < 0 || port > 65535)
        throw std::invalid_argument("socket port " + std::to_string(port) + " is out of range");
    const auto portNumber = static_cast<asio::ip::port_type>(port);
    if (!useDns) {
        std::error_code notV4;
        auto address = asio::ip::make_address_v4(ip, notV4);
        if (!notV4) return {address, portNumber};
    }
    asio::io_context local;
    asio::ip::tcp::resolver resolver(local);
    // With DNS the first address decides the family; without it the socket is IPv4.
    auto results = useDns ? resolver.resolve(ip, std::to_string(port))
                          : resolver.resolve(asio::ip::tcp::v4(), ip, std::to_string(port));
    if (results.empty()) throw std::runtime_error("socket host " + ip + " has no address");
    return results.begin()->endpoint();
}

using Inbox = SocketNative::Inbox;
using ReadEnd = SocketNative::ReadEnd;

// How many bytes the reader may take in now without letting the queue outgrow its bound: the
// body bytes it holds of a frame in progress may complete into a body as well. 0: wait.
size_t roomFor(const Inbox& inbox, const SocketFrameReader& reader) {
    const size_t bound =
        std::max(inbox.maxQueueBytes.load(std::memory_order_relaxed), SocketNative::maxBodySize);
    const size_t queued = inbox.queuedBytes.load();
    const size_t held = queued + static_cast<size_t>(reader.readNum);
    const size_t room = held < bound ? bound - held : 0;
    // Reading in slivers while the queue is nearly full would cost a call per few bytes; an
    // empty queue always has room for the rest of the frame in progress.
    if (queued > 0 && room < std::min(kReceiveChunk, bound / 4)) return 0;
    return std::min(room, kReceiveChunk);
}

// Until handlerRecivePack has taken enough, the queue has been dropped, or the thread is stopped.
// Meanwhile the socket is not read, so the server's sends wait in TCP flow control.
void waitForRoom(const std::stop_token& stop, Inbox& inbox, const SocketFrameReader& reader) {
    std::unique_lock lock(inbox.roomMutex);
    inbox.waitingForRoom.store(true);
    inbox.roomMade.wait(lock, stop, [&] { return roomFor(inbox, reader) > 0; });
    inbox.waitingForRoom.store(false);
}

// The receive thread: reads whatever has arrived, cuts it into bodies and queues them. It waits
// for readability at most 10 ms at a time, so a body is queued as soon as its bytes are there and
// a stop is seen soon. With nothing to read it sleeps on the inbox's condition.
void receiveLoop(const std::stop_token& stop, const std::shared_ptr<Inbox>& inbox, uint64_t generation,
                 engine::Log& log) {
    SocketFrameReader reader;
    std::vector<uint8_t> chunk(kReceiveChunk);
    SocketBodyQueue ready;              // the bodies of one chunk, queued under one short lock
    std::shared_ptr<ReadEnd> current;   // being read
    std::shared_ptr<ReadEnd> finished;  // ended; not read again
    auto finish = [&] {
        current->connection->end();
        ::close(current->fd);
        current->fd = -1;
        finished = std::move(current);
    };
    while (!stop.stop_requested()) {
        {
            std::unique_lock lock(inbox->readEndMutex);
            if (!current || inbox->readEnd != current) {
                inbox->readEndChanged.wait(lock, stop,
                                           [&] { return inbox->readEnd && inbox->readEnd != finished; });
                if (stop.stop_requested()) break;
                if (inbox->readEnd != current) {
                    // A new connection starts at a frame boundary.
                    current = inbox->readEnd;
                    reader.reset();
                    if (current->fd < 0) {
                        finish();
                        continue;
                    }
                }
            }
        }
        const size_t room = roomFor(*inbox, reader);
        if (room == 0) {
            waitForRoom(stop, *inbox, reader);
            continue;
        }
        // What has arrived, without waiting; else wait for readability, 10 ms at most.
        ssize_t got = ::recv(current->fd, chunk.data(), room, MSG_DONTWAIT);
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd readable{current->fd, POLLIN, 0};
            ::poll(&readable, 1, kReadinessWaitMs);
            continue;
        }
        if (got < 0 && errno == EINTR) continue;
        if (stop.stop_requested()) break;  // closed by its owner: nothing to report
        if (got < 0) {
            log.error(std::string("监听收包错误ERROR：") + std::strerror(errno));
            finish();
            continue;
        }
        if (got == 0) {  // the server closed the connection
            finish();
            continue;
        }
        bool framed = reader.feed(chunk.data(), static_cast<size_t>(got),
                                  [&](std::span<const uint8_t> body) { ready.push(body); });
        if (!ready.empty()) {
            std::lock_guard lock(SocketNative::locker);
            if (inbox->generation == generation && !stop.stop_requested()) {
                const size_t queued = inbox->queuedBytes.fetch_add(ready.bytes()) + ready.bytes();
                inbox->peakQueuedBytes = std::max(inbox->peakQueuedBytes, queued);
                inbox->receiveQueue.take(ready);
                inbox->arrived.store(inbox->receiveQueue.size(), std::memory_order_release);
            }
            ready.clear();
        }
        if (!framed) {
            log.error("socket " + current->connection->address() + " sent the negative body length " +
                      std::to_string(reader.badLength()) +
                      "; the stream cannot be framed, closing the connection");
            ::shutdown(current->fd, SHUT_RDWR);
            finish();
        }
    }
}

}  // namespace

SocketNative::ReadEnd::~ReadEnd() {
    if (fd >= 0) ::close(fd);
}

SocketNative::SocketNative() : inbox_(std::make_shared<Inbox>()) {}

SocketNative::~SocketNative() {
    stopReceive();
    publishReadEnd(nullptr);
    if (socket) socket->close();
}

void SocketNative::connect(const std::string& ip_, int port_) {
    if (isConnect()) return;
    ip = ip_;
    port = port_;
    if (socket) socket->isSuccessCallBack.store(false);
    auto* engine = engine::Engine::currentOrNull();
    if (!engine) return;
    try {
        auto endpoint = resolve(ip, port, isUseDns);
        auto connection = std::make_shared<SocketConnection>(engine::IoThread::of(*engine), engine->log());
        connection->begin(endpoint, ip + ":" + std::to_string(port));
        if (socket) socket->close();  // one that is not connected is replaced
        socket = std::move(connection);
    } catch (const std::exception& e) {
        engine->log().error(e.what());
    }
}

bool SocketNative::isConnect() const {
    return socket && socket->connected();
}

void SocketNative::startReceive() {
    if (thread && thread.running()) return;
    auto* engine = engine::Engine::currentOrNull();
    if (!engine) return;
    uint64_t generation;
    {
        std::lock_guard lock(locker);
        generation = inbox_->generation;
    }
    try {
        isReceive = true;
        thread = engine->threads().start("socket receive", [inbox = inbox_, generation, &log = engine->log()](
                                                               const std::stop_token& stop) {
            receiveLoop(stop, inbox, generation, log);
        });
    } catch (const std::exception& e) {
        isReceive = false;
        engine->log().error(e.what());
    }
}

void SocketNative::stopReceive() {
    isReceive = false;
    thread.requestStop();
    // Wakes it from its wait for a connection.
    { std::lock_guard lock(inbox_->readEndMutex); }
    inbox_->readEndChanged.notify_all();
    thread = {};
}

void SocketNative::publishReadEnd(std::shared_ptr<SocketConnection> connection) {
    std::shared_ptr<ReadEnd> end;
    if (connection) {
        end = std::make_shared<ReadEnd>();
        end->fd = connection->duplicateForReading();
        end->connection = std::move(connection);
    }
    {
        std::lock_guard lock(inbox_->readEndMutex);
        inbox_->readEnd = std::move(end);
    }
    inbox_->readEndChanged.notify_all();
}

void SocketNative::handlerRecivePack() {
    if (socket && socket->isSuccessCallBack.exchange(false)) {
        auto reported = socket;
        sendStatus(SocketStatus::Success);
        // Unless the status callback closed or replaced it.
        if (socket == reported) {
            publishReadEnd(socket);
            startReceive();
        }
    } else if (socket && socket->failed.exchange(false)) {
        sendStatus(SocketStatus::Failed);
    }
    // Read before counting: the reader queues a connection's last bodies before it ends it.
    auto ended = socket && socket->ended() && !socket->endReported ? socket : nullptr;

    // A pump from a callback hands over nothing more, so that the order holds.
    if (dispatching_) return;
    auto& handing = inbox_->handing;
    size_t n = std::min(queuedBodies(), static_cast<size_t>(std::max(maxBachNum, 0)));
    if (n > 0) {
        dispatching_ = true;
        const uint64_t closes = closes_;
        HostLuaDelegate::SocketReciveBatch deliver;
        for (size_t i = 0; i < n && closes_ == closes; ++i) {
            try {
                if (handing.empty()) {
                    std::lock_guard lock(locker);
                    handing.swap(inbox_->receiveQueue);
                    inbox_->arrived.store(0, std::memory_order_release);
                }
                if (handing.empty()) break;
                deliver(handing.front());
            } catch (const std::exception& e) {
                logError(std::string("协议包回调出错") + e.what());
            }
            // A close from the callback has dropped the queue already.
            if (closes_ == closes && !handing.empty()) {
                inbox_->queuedBytes.fetch_sub(handing.front().size());
                handing.pop();
            }
        }
        dispatching_ = false;
        wakeReceiver();
    }

    if (ended && ended == socket && !ended->endReported && queuedBodies() == 0) {
        ended->endReported = true;
        sendStatus(SocketStatus::Closed);
    }
}

size_t SocketNative::queuedBodies() const {
    return inbox_->handing.size() + inbox_->arrived.load(std::memory_order_acquire);
}

size_t SocketNative::queuedBytes() const {
    return inbox_->queuedBytes.load();
}

size_t SocketNative::peakQueuedBytes() const {
    std::lock_guard lock(locker);
    return inbox_->peakQueuedBytes;
}

void SocketNative::setMaxQueueBytes(size_t bytes) {
    inbox_->maxQueueBytes.store(bytes, std::memory_order_relaxed);
    wakeReceiver();
}

size_t SocketNative::maxQueueBytes() const {
    return inbox_->maxQueueBytes.load(std::memory_order_relaxed);
}

// Takes the lock only while the receive thread waits for room.
void SocketNative::wakeReceiver() {
    if (!inbox_->waitingForRoom.load()) return;
    { std::lock_guard lock(inbox_->roomMutex); }
    inbox_->roomMade.notify_all();
}

void SocketNative::send(std::span<const uint8_t> data) {
    if (data.size() > maxBodySize) {
        throw std::length_error("SocketNative.send: a body holds at most 32767 bytes, this one has " +
                                std::to_string(data.size()));
    }
    if (!isConnect()) return;
    if (data.empty()) {
        logError("发送数据包为空");
        return;
    }
    Body frame(data.size() + headerLen);
    frame[0] = static_cast<uint8_t>(data.size() & 0xFF);
    frame[1] = static_cast<uint8_t>(data.size() >> 8);
    std::memcpy(frame.data() + headerLen, data.data(), data.size());
    socket->write(std::move(frame));
}

void SocketNative::close() {
    ++closes_;
    {
        std::lock_guard lock(locker);
        inbox_->receiveQueue.clear();
        inbox_->arrived.store(0, std::memory_order_release);
        inbox_->handing.clear();
        inbox_->queuedBytes.store(0);
        ++inbox_->generation;
    }
    stopReceive();
    publishReadEnd(nullptr);
    if (socket) {
        socket->isSuccessCallBack.store(false);
        socket->close();
        socket.reset();
    }
    sendStatus(SocketStatus::Closed);
}

}  // namespace GameLib::socket
