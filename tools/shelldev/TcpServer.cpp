#include "tools/shelldev/TcpServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

namespace shelldev {

namespace {

// Longest wait in one poll, and so roughly how long an idle loop takes to notice stop().
constexpr int kStopCheckMs = 20;

// Low byte first: a body of 300 bytes (0x012C) is preceded by 2C 01. Two bytes can express sizes
// up to 65535.
void appendFrame(std::vector<uint8_t>& out, const std::vector<uint8_t>& body) {
    out.push_back(static_cast<uint8_t>(body.size() & 0xFF));
    out.push_back(static_cast<uint8_t>((body.size() >> 8) & 0xFF));
    out.insert(out.end(), body.begin(), body.end());
}

// Writes all of `data`, cut as `split` says. False once the client is gone.
bool writeAll(int fd, const uint8_t* data, size_t size, Split split, std::mt19937& random) {
    size_t at = 0;
    while (at < size) {
        size_t piece = size - at;
        if (split == Split::Bytes) piece = 1;
        if (split == Split::Random)
            piece = std::min(piece, std::uniform_int_distribution<size_t>(1, 3000)(random));
        ssize_t n = ::send(fd, data + at, piece, MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        at += static_cast<size_t>(n);
        if (split == Split::Bytes || (split == Split::Random && random() % 16 == 0)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
    }
    return true;
}

}  // namespace

TcpServer::TcpServer(TcpServerOptions options) : options_(std::move(options)) {
    listenFd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (listenFd_ < 0) throw std::runtime_error(std::string("shelldev tcp: socket: ") + std::strerror(errno));
    int yes = 1;
    ::setsockopt(listenFd_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(options_.port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(listenFd_, reinterpret_cast<sockaddr*>(&address), sizeof address) < 0 ||
        ::listen(listenFd_, 16) < 0) {
        std::string error = std::strerror(errno);
        ::close(listenFd_);
        throw std::runtime_error("shelldev tcp: cannot listen on 127.0.0.1:" + std::to_string(options_.port) +
                                 ": " + error);
    }
    socklen_t length = sizeof address;
    ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
}

// The order matters: the thread uses listenFd_ until it is joined, and destroying a std::thread
// that is still joinable terminates the process.
TcpServer::~TcpServer() {
    stop();
    if (thread_.joinable()) thread_.join();
    ::close(listenFd_);
}

// Call it at most once: assigning over a joinable std::thread terminates the process.
void TcpServer::start() {
    thread_ = std::thread([this] { serve(); });
}

void TcpServer::stop() {
    stop_ = true;
}

void TcpServer::serve() {
    // A negative client limit means no limit, and 0 returns at once. A client is counted after its
    // connection has ended.
    while (!stop_ && (options_.clients < 0 || clients_ < options_.clients)) {
        pollfd waiting{listenFd_, POLLIN, 0};
        // A timeout and a poll error both go round again, which rechecks stop_.
        if (::poll(&waiting, 1, kStopCheckMs) <= 0) continue;
        int fd = ::accept(listenFd_, nullptr, nullptr);
        if (fd < 0) continue;
        // Without TCP_NODELAY the kernel could hold back small writes and merge them, undoing the
        // cuts made by the split modes.
        int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        serveClient(fd);
        ::close(fd);
        ++clients_;
    }
}

void TcpServer::serveClient(int fd) {
    // Seeded anew for each connection, so every client starts from the same random sequence.
    std::mt19937 random(options_.seed);
    int sent = 0;
    auto closing = [&] { return options_.closeAfter >= 0 && sent >= options_.closeAfter; };
    // Sends frames up to the close-after limit; false when the connection is over.
    std::vector<uint8_t> out;
    // An empty buffer is fine: writeAll then returns true without sending, and the result depends
    // on the limit alone. The buffer is emptied even after a failed write.
    auto flush = [&] {
        bool ok = writeAll(fd, out.data(), out.size(), options_.split, random);
        out.clear();
        return ok && !closing();
    };
    auto queue = [&](const std::vector<uint8_t>& body) {
        if (closing()) return false;
        appendFrame(out, body);
        ++sent;
        // Whole frames, in writes of about 64 KB.
        return out.size() < 65536 || flush();
    };

    bool open = !closing();
    for (const auto& body : options_.bodies) open = open && queue(body);
    for (int i = 0; open && i < options_.randomBodies; ++i) {
        open = queue(randomBody(options_.seed, i, options_.randomMaxSize));
    }
    // The max keeps a negative size from turning into a huge size_t.
    std::vector<uint8_t> burstBody(static_cast<size_t>(std::max(options_.burstSize, 0)));
    for (int i = 0; open && i < options_.burstCount; ++i) {
        // Byte j of frame i is (i + j) modulo 256: frame 2 starts 2, 3, 4, and frame 255 starts
        // 255, 0. Consecutive frames therefore differ, which makes a lost or swapped one visible.
        for (size_t j = 0; j < burstBody.size(); ++j) burstBody[j] = static_cast<uint8_t>(i + j);
        open = queue(burstBody);
    }
    if (open && options_.negativeLength) {
        const uint8_t bad[] = {0x00, 0x80, 'b', 'a', 'd'};  // 0x8000 reads as -32768
        // Added directly rather than through queue, so it does not count toward the close-after
        // limit.
        out.insert(out.end(), std::begin(bad), std::end(bad));
    }
    open = open && flush();
    if (!open) return;

    // Echo (or only drain) until the client leaves or the server stops.
    std::vector<uint8_t> in;
    std::vector<uint8_t> chunk(65536);
    while (!stop_) {
        pollfd readable{fd, POLLIN, 0};
        int r = ::poll(&readable, 1, kStopCheckMs);
        if (r == 0) continue;
        // When poll fails, n becomes -1 and errno is still poll's, so the EINTR test below covers
        // both calls. An n of 0 means the client closed its side.
        ssize_t n = r < 0 ? -1 : ::recv(fd, chunk.data(), chunk.size(), 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        in.insert(in.end(), chunk.begin(), chunk.begin() + n);
        size_t at = 0;
        // Takes every complete frame and leaves a partial one in `in` for the next read. After 03
        // 00 'a' 'b' the length is 3 but two body bytes are there, so the loop breaks and waits
        // for more.
        while (in.size() - at >= 2) {
            size_t length = static_cast<size_t>(in[at] | (in[at + 1] << 8));
            if (in.size() - at - 2 < length) break;
            ++framesIn_;
            if (options_.echo && !queue({in.begin() + static_cast<long>(at) + 2,
                                         in.begin() + static_cast<long>(at + 2 + length)})) {
                // Frames accepted before the refused one may still be in the buffer and are sent
                // before closing. After a failed write the buffer is already empty.
                flush();
                return;
            }
            at += 2 + length;
        }
        // Consumed bytes are removed once per read, not once per frame, which avoids shifting the
        // remainder repeatedly.
        in.erase(in.begin(), in.begin() + static_cast<long>(at));
        if (!flush()) return;
    }
}

std::vector<uint8_t> TcpServer::randomBody(uint32_t seed, int index, int maxSize) {
    // Each index has its own generator, so body 7 can be computed without bodies 0 to 6. The
    // unsigned arithmetic wraps without harm. The size is drawn before the bytes, and swapping
    // those draws would change every body.
    std::mt19937 random(seed * 1000003u + static_cast<uint32_t>(index));
    std::vector<uint8_t> body(std::uniform_int_distribution<int>(1, maxSize)(random));
    for (auto& b : body) b = static_cast<uint8_t>(random());
    return body;
}

std::vector<std::vector<uint8_t>> TcpServer::readBodies(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("shelldev tcp: cannot read " + path);
    std::vector<std::vector<uint8_t>> bodies;
    std::string line;
    while (std::getline(file, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.rfind("hex:", 0) == 0) {
            std::vector<uint8_t> body;
            for (size_t i = 4; i + 1 < line.size(); i += 2)
                body.push_back(static_cast<uint8_t>(std::stoi(line.substr(i, 2), nullptr, 16)));
            bodies.push_back(std::move(body));
        } else {
            bodies.emplace_back(line.begin(), line.end());
        }
    }
    return bodies;
}

}  // namespace shelldev
