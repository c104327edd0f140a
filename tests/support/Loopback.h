#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <stdexcept>

namespace engine::test {

// The tests' own peers and servers listen on 127.0.0.1, on a port the system picks.

// A TCP socket bound to 127.0.0.1 and listening with `backlog`; its port goes to `port`.
// A negative backlog leaves it bound only: a port whose connects are refused.
inline int bindLoopback(uint16_t& port, int backlog) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t n = sizeof a;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), n) != 0 ||
        (backlog >= 0 && ::listen(fd, backlog) != 0) ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
        if (fd >= 0) ::close(fd);
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port = ntohs(a.sin_port);
    return fd;
}

// The next client of `listener`, looking at `stop` every 20 ms so that a server thread ends when
// its test does; -1 once `stop` is set.
inline int acceptUnlessStopped(int listener, const std::atomic<bool>& stop) {
    while (!stop) {
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 20) <= 0) continue;
        int client = ::accept(listener, nullptr, nullptr);
        if (client >= 0) return client;
    }
    return -1;
}

// The address of a loopback port, for connecting to it.
inline sockaddr_in loopbackAddress(uint16_t port) {
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return a;
}

}  // namespace engine::test
