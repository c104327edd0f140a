#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <stdexcept>
#include <thread>
#include <vector>

#include "tests/support/Loopback.h"

namespace nettest {

// Body `index` of a flood: 1 to 32767 bytes, its bytes telling where it belongs.
inline std::vector<uint8_t> floodBody(int index) {
    std::vector<uint8_t> body(1 + (static_cast<size_t>(index) * 7919u) % 32767u);
    for (size_t j = 0; j < body.size(); ++j) body[j] = static_cast<uint8_t>(index * 31 + static_cast<int>(j));
    return body;
}

// A server on 127.0.0.1 that sends `count` flood bodies to its first client as fast as the
// connection takes them. Its sends never block: a send the kernel refuses because the client's
// side is full is counted, and the server then waits for the socket to take bytes again. A
// small send buffer keeps what the kernel holds between the two ends small.
class FloodPeer {
public:
    explicit FloodPeer(int count) : count_(count) {
        listen_ = engine::test::bindLoopback(port_, 1);
        thread_ = std::thread([this] { serve(); });
    }
    ~FloodPeer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }
    FloodPeer(const FloodPeer&) = delete;
    FloodPeer& operator=(const FloodPeer&) = delete;

    uint16_t port() const { return port_; }
    // Waiting now for the client's side to take bytes.
    bool waiting() const { return waiting_; }
    int refusedSends() const { return refused_; }
    size_t sentBytes() const { return sent_; }
    bool done() const { return done_; }

private:
    void serve() {
        int client = engine::test::acceptUnlessStopped(listen_, stop_);
        if (client < 0) return;
        int small = 32 * 1024;
        ::setsockopt(client, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
        for (int i = 0; i < count_ && !stop_; ++i) {
            const auto body = floodBody(i);
            std::vector<uint8_t> frame(2 + body.size());
            frame[0] = static_cast<uint8_t>(body.size() & 0xFF);
            frame[1] = static_cast<uint8_t>(body.size() >> 8);
            std::copy(body.begin(), body.end(), frame.begin() + 2);
            if (!sendAll(client, frame)) break;
        }
        done_ = !stop_;
        // Open until the test ends, so that the client sees no close.
        while (!stop_) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        ::close(client);
    }
    bool sendAll(int client, const std::vector<uint8_t>& frame) {
        size_t at = 0;
        while (at < frame.size() && !stop_) {
            ssize_t n = ::send(client, frame.data() + at, frame.size() - at, MSG_DONTWAIT | MSG_NOSIGNAL);
            if (n > 0) {
                at += static_cast<size_t>(n);
                sent_ += static_cast<size_t>(n);
            } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                ++refused_;
                waiting_ = true;
                pollfd p{client, POLLOUT, 0};
                while (!stop_ && ::poll(&p, 1, 20) <= 0) {
                }
                waiting_ = false;
            } else if (n < 0 && errno != EINTR) {
                return false;
            }
        }
        return at == frame.size();
    }

    const int count_;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> waiting_{false};
    std::atomic<bool> done_{false};
    std::atomic<int> refused_{0};
    std::atomic<size_t> sent_{0};
    std::thread thread_;
};

}  // namespace nettest
