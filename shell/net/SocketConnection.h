#pragma once

#include <asio/ip/tcp.hpp>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/net/IoThread.h"

namespace engine {
class Log;
}  // namespace engine

namespace GameLib::socket {

// One TCP connection of the socket client. The Asio socket is touched on the main thread only
// before the connect begins; from then on only on the io thread, which completes the connect and
// writes the frames in order. The receive thread reads through a descriptor of its own (dup), so
// that closing here never leaves it reading a reused descriptor number.
class SocketConnection : public engine::IoThread::User,
                         public std::enable_shared_from_this<SocketConnection> {
public:
    SocketConnection(std::shared_ptr<engine::IoThread> io, engine::Log& log);
    ~SocketConnection() override;

    // Main thread: opens a socket of the endpoint's family with no-delay and 64000-byte buffers
    // and begins the connect. Throws std::system_error when the socket cannot be made.
    void begin(const asio::ip::tcp::endpoint& endpoint, std::string address);

    // Main thread: one whole frame, sent after every earlier one.
    void write(std::vector<uint8_t> frame);
    // Main thread: ends the connection at once for the peer and the reader; the socket is
    // closed on the io thread.
    void close();
    // Reader: the connection cannot go on (the server closed it, or its stream cannot be framed).
    void end() { ended_.store(true, std::memory_order_release); }
    void abort() override;

    // A new descriptor for the same socket, owned by the caller; -1 if there is none.
    int duplicateForReading() const;
    const std::string& address() const { return address_; }

    bool connected() const { return connected_.load(std::memory_order_acquire) && !ended(); }
    bool ended() const { return ended_.load(std::memory_order_acquire); }

    // Set by the io thread when the connect completes; read and cleared by the main thread.
    std::atomic<bool> isSuccessCallBack{false};
    std::atomic<bool> failed{false};
    // Main thread: the end has been reported to the scripts.
    bool endReported = false;

private:
    void writeNext();

    std::shared_ptr<engine::IoThread> io_;
    engine::Log& log_;
    asio::ip::tcp::socket socket_;
    mutable std::mutex fdMutex_;  // the io thread closes the socket while the main thread may use fd_
    int fd_ = -1;                 // the socket's descriptor; -1 once closed
    std::string address_;
    std::atomic<bool> connected_{false};
    std::atomic<bool> ended_{false};
    std::deque<std::vector<uint8_t>> outgoing_;  // io thread
    bool writing_ = false;                       // io thread
};

}  // namespace GameLib::socket
