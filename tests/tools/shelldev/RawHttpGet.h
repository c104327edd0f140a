#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>

namespace httptest {

// What a bare HTTP/1.1 GET saw on the wire, so that tests check the exact framing the server
// sent: declared length or chunks, and how the body ended.
struct RawReply {
    int status = 0;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;                            // chunks already joined
    bool complete = false;                       // the declared length or the last chunk arrived
    bool stalled = false;                        // the connection stayed open with nothing more for `idleMs`
    bool chunked() const {
        return headers.count("transfer-encoding") && headers.at("transfer-encoding") == "chunked";
    }
    bool hasLength() const { return headers.count("content-length") > 0; }
};

// A connection that sends one GET and reads the reply; the socket stays open until destruction.
class RawHttpGet {
public:
    RawHttpGet(uint16_t port, const std::string& target) {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0)
            throw std::runtime_error("connect");
        std::string request = "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n";
        if (::send(fd_, request.data(), request.size(), MSG_NOSIGNAL) !=
            static_cast<ssize_t>(request.size())) {
            throw std::runtime_error("send");
        }
    }
    ~RawHttpGet() { close(); }
    RawHttpGet(const RawHttpGet&) = delete;
    RawHttpGet& operator=(const RawHttpGet&) = delete;

    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }

    // Reads until the server closes, or nothing arrives for `idleMs`.
    RawReply read(int idleMs = 10000) {
        std::string raw;
        RawReply reply;
        char buffer[65536];
        for (;;) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, idleMs) == 0) {
                reply.stalled = true;
                break;
            }
            ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            raw.append(buffer, static_cast<size_t>(n));
        }
        parse(raw, reply);
        return reply;
    }

private:
    static void parse(const std::string& raw, RawReply& reply) {
        size_t end = raw.find("\r\n\r\n");
        if (end == std::string::npos) return;
        size_t line = raw.find("\r\n");
        reply.status = std::stoi(raw.substr(raw.find(' ') + 1, 3));
        for (size_t at = line + 2; at < end;) {
            size_t next = raw.find("\r\n", at);
            std::string header = raw.substr(at, next - at);
            size_t colon = header.find(':');
            std::string name = header.substr(0, colon);
            for (auto& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            size_t value = header.find_first_not_of(' ', colon + 1);
            reply.headers[name] = value == std::string::npos ? "" : header.substr(value);
            at = next + 2;
        }
        std::string rest = raw.substr(end + 4);
        if (reply.chunked()) {
            size_t at = 0;
            for (;;) {
                size_t lineEnd = rest.find("\r\n", at);
                if (lineEnd == std::string::npos) return;
                size_t size = std::stoul(rest.substr(at, lineEnd - at), nullptr, 16);
                if (size == 0) {
                    reply.complete = true;
                    return;
                }
                if (lineEnd + 2 + size > rest.size()) {
                    reply.body += rest.substr(lineEnd + 2);
                    return;
                }
                reply.body += rest.substr(lineEnd + 2, size);
                at = lineEnd + 2 + size + 2;
            }
        }
        reply.body = rest;
        if (reply.hasLength()) reply.complete = rest.size() == std::stoul(reply.headers["content-length"]);
    }

    int fd_ = -1;
};

}  // namespace httptest
