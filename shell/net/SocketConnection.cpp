/*
 * Runs one TCP connection: begin opens the socket on the caller's thread, then connecting, writing
 * and closing go through the io thread. Frames given to write join a queue that writeNext sends
 * one at a time, while close shuts the connection down at once and leaves the closing itself to a
 * posted abort. Handlers hold shared_from_this, so a shared_ptr must own the object, and it
 * outlives its pending work.
 */
#include "shell/net/SocketConnection.h"

#include <sys/socket.h>
#include <unistd.h>

#include <asio/write.hpp>

#include "engine/core/Log.h"
#include "engine/net/IoThread.h"

namespace GameLib::socket {

SocketConnection::SocketConnection(std::shared_ptr<engine::IoThread> io, engine::Log& log)
    : io_(std::move(io)), log_(log), socket_(io_->context()) {}

SocketConnection::~SocketConnection() = default;

void SocketConnection::begin(const asio::ip::tcp::endpoint& endpoint, std::string address) {
    address_ = std::move(address);
    socket_.open(endpoint.protocol());
    socket_.set_option(asio::ip::tcp::no_delay(true));
    socket_.set_option(asio::socket_base::send_buffer_size(64000));
    socket_.set_option(asio::socket_base::receive_buffer_size(64000));
    {
        std::lock_guard lock(fdMutex_);
        fd_ = socket_.native_handle();
    }
    io_->add(weak_from_this());
    socket_.async_connect(endpoint, [self = shared_from_this()](const std::error_code& error) {
        if (error) {
            self->log_.error("socket connect to " + self->address_ + " failed: " + error.message());
            self->failed.store(true, std::memory_order_release);
            return;
        }
        // The order matters: a thread that acquires the success flag also sees this earlier store.
        self->connected_.store(true, std::memory_order_release);
        self->isSuccessCallBack.store(true, std::memory_order_release);
    });
}

void SocketConnection::write(std::vector<uint8_t> frame) {
    io_->post([self = shared_from_this(), frame = std::move(frame)]() mutable {
        self->outgoing_.push_back(std::move(frame));
        if (!self->writing_) self->writeNext();
    });
}

void SocketConnection::writeNext() {
    if (outgoing_.empty() || !socket_.is_open()) {
        writing_ = false;
        outgoing_.clear();
        return;
    }
    // Stays set until the queue runs dry, so write starts no second async_write whose bytes could
    // mix with this one's.
    writing_ = true;
    // The completion is not examined beyond going on: a failed write ends in the reader.
    asio::async_write(socket_, asio::buffer(outgoing_.front()),
                      [self = shared_from_this()](const std::error_code&, size_t) {
                          // asio::buffer only refers to the frame, so the frame must stay in the
                          // queue until this completion; pushing others behind it does not move
                          // it.
                          self->outgoing_.pop_front();
                          self->writeNext();
                      });
}

void SocketConnection::close() {
    connected_.store(false, std::memory_order_release);
    // Wakes the reader's descriptor and tells the server at once; the io thread may still be
    // writing through the socket, so only it closes it.
    {
        std::lock_guard lock(fdMutex_);
        if (fd_ >= 0) ::shutdown(fd_, SHUT_RDWR);
    }
    io_->post([self = shared_from_this()] { self->abort(); });
}

void SocketConnection::abort() {
    connected_.store(false, std::memory_order_release);
    std::lock_guard lock(fdMutex_);
    // Cleared under the same lock as the close: otherwise close or duplicateForReading could use a
    // number the system has already given to another descriptor.
    fd_ = -1;
    std::error_code ignored;
    socket_.close(ignored);
}

int SocketConnection::duplicateForReading() const {
    std::lock_guard lock(fdMutex_);
    return fd_ >= 0 ? ::dup(fd_) : -1;
}

}  // namespace GameLib::socket
