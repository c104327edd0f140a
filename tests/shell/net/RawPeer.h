#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "tests/support/Loopback.h"

namespace nettest {

// A bare listener for the cases the simulator does not play: exact bytes in and out, a
// half-sent frame, an IPv6-only address, a port that refuses.
class RawPeer {
public:
    explicit RawPeer(bool ipv6 = false) {
        if (!ipv6) {
            listen_ = engine::test::bindLoopback(port_, 4);
            return;
        }
        listen_ = ::socket(AF_INET6, SOCK_STREAM, 0);
        int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        ::setsockopt(listen_, IPPROTO_IPV6, IPV6_V6ONLY, &yes, sizeof yes);
        sockaddr_in6 a{};
        a.sin6_family = AF_INET6;
        a.sin6_addr = in6addr_loopback;
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&a), sizeof a) < 0)
            throw std::runtime_error("bind ::1");
        socklen_t n = sizeof a;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&a), &n);
        port_ = ntohs(a.sin6_port);
        ::listen(listen_, 4);
    }
    ~RawPeer() {
        closeClient();
        if (listen_ >= 0) ::close(listen_);
    }
    uint16_t port() const { return port_; }
    // Stops listening: connects to the port are refused from then on.
    void refuse() {
        ::close(listen_);
        listen_ = -1;
    }
    bool accept(int timeoutMs = 5000) {
        pollfd p{listen_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        client_ = ::accept(listen_, nullptr, nullptr);
        return client_ >= 0;
    }
    void write(const std::vector<uint8_t>& data) { ::send(client_, data.data(), data.size(), MSG_NOSIGNAL); }
    // Reads until `count` bytes have come, or the time is up.
    std::vector<uint8_t> read(size_t count, int timeoutMs = 3000) {
        std::vector<uint8_t> out;
        uint8_t buffer[4096];
        while (out.size() < count) {
            pollfd p{client_, POLLIN, 0};
            if (::poll(&p, 1, timeoutMs) <= 0) break;
            ssize_t n = ::recv(client_, buffer, std::min(sizeof buffer, count - out.size()), 0);
            if (n <= 0) break;
            out.insert(out.end(), buffer, buffer + n);
        }
        return out;
    }
    // True when the client closed its side within the time.
    bool sawClose(int timeoutMs = 3000) {
        pollfd p{client_, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        uint8_t b;
        return ::recv(client_, &b, 1, 0) <= 0;
    }
    void closeClient() {
        if (client_ >= 0) ::close(client_);
        client_ = -1;
    }

private:
    int listen_ = -1;
    int client_ = -1;
    uint16_t port_ = 0;
};

}  // namespace nettest
