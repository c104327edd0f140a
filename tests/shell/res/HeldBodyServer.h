/*
 * Lets a test look at an HTTP client in the gap between headers and body. One background thread
 * takes the clients in turn, so a held request also keeps later ones waiting. Any path except
 * "/redirect" gets the held answer. Once released, the server stays released, and later bodies go
 * out at once.
 */
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "tests/support/Loopback.h"

namespace restest {

// An HTTP server on 127.0.0.1 that answers "/held" with its headers (Content-Length
// included) at once and holds the body back until release(). "/redirect" is sent on to
// "/held" first, with a length of its own, so only the final response's length can count.
class HeldBodyServer {
public:
    explicit HeldBodyServer(std::string body) : body_(std::move(body)) {
        listen_ = engine::test::bindLoopback(port_, 4);
        thread_ = std::thread([this] { serve(); });
    }
    // The order matters: stop_ is set before release() wakes a thread waiting with a body, so its
    // next accept ends the loop. The socket is closed only after the join, when the thread can no
    // longer use it.
    ~HeldBodyServer() {
        stop_ = true;
        release();
        thread_.join();
        ::close(listen_);
    }
    HeldBodyServer(const HeldBodyServer&) = delete;
    HeldBodyServer& operator=(const HeldBodyServer&) = delete;

    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    void release() {
        {
            // Setting the flag under the mutex keeps the wake-up from falling between the thread's
            // test of the flag and its sleep.
            std::lock_guard lock(mutex_);
            released_ = true;
        }
        releasedChanged_.notify_all();
    }

private:
    void serve() {
        for (;;) {
            int client = engine::test::acceptUnlessStopped(listen_, stop_);
            if (client < 0) return;
            const std::string request = readRequest(client);
            if (request.rfind("GET /redirect ", 0) == 0) {
                write(client,
                      "HTTP/1.1 302 Found\r\nLocation: /held\r\nContent-Length: 9\r\nConnection: "
                      "close\r\n\r\nelsewhere");
            } else {
                write(client, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body_.size()) +
                                  "\r\nConnection: close\r\n\r\n");
                std::unique_lock lock(mutex_);
                releasedChanged_.wait(lock, [&] { return released_; });
                // Unlocked before sending, so a slow client cannot block release().
                lock.unlock();
                write(client, body_);
            }
            ::shutdown(client, SHUT_WR);
            ::close(client);
        }
    }
    static std::string readRequest(int client) {
        std::string request;
        char buffer[1024];
        // The headers may arrive in pieces, so reading goes on to the blank line. Five seconds of
        // silence, an error or a closed connection ends it with what has come so far.
        while (request.find("\r\n\r\n") == std::string::npos) {
            pollfd p{client, POLLIN, 0};
            if (::poll(&p, 1, 5000) <= 0) break;
            ssize_t n = ::recv(client, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            request.append(buffer, static_cast<size_t>(n));
        }
        return request;
    }
    static void write(int client, const std::string& data) {
        ::send(client, data.data(), data.size(), MSG_NOSIGNAL);
    }

    std::string body_;
    int listen_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::condition_variable releasedChanged_;
    bool released_ = false;
    std::thread thread_;
};

}  // namespace restest
