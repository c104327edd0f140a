#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>
#include <vector>

namespace shelldev {

// How the server cuts what it sends into writes.
enum class Split {
    Frames,  // every batch of frames in one write: several frames per segment
    Bytes,   // one byte per write, with a short pause after each
    Random,  // writes of random sizes, now and then a short pause
};

struct TcpServerOptions {
    uint16_t port = 0;                         // 0: an ephemeral port
    bool echo = false;                         // send every received frame back
    std::vector<std::vector<uint8_t>> bodies;  // sent to each client when it connects
    int randomBodies = 0;                      // then this many bodies of randomBody(seed, i)
    int randomMaxSize = 32767;
    int burstCount = 0;  // then this many frames of burstSize bytes each
    int burstSize = 64;
    bool negativeLength = false;  // then a frame whose length reads as negative
    int closeAfter = -1;          // the server closes a connection after sending this many frames
    Split split = Split::Frames;
    uint32_t seed = 1;
    int clients = -1;  // serve() returns after this many clients; -1: until stop()
};

// A game-server simulator on 127.0.0.1 speaking the client's framing: a 2-byte little-endian
// body length, then the body. Clients are served one after the other.
class TcpServer {
public:
    // Binds and listens at once; throws std::runtime_error when it cannot.
    explicit TcpServer(TcpServerOptions options);
    ~TcpServer();
    TcpServer(const TcpServer&) = delete;
    TcpServer& operator=(const TcpServer&) = delete;

    uint16_t port() const { return port_; }
    // Serves on a thread of its own until stop() or destruction.
    void start();
    // Serves on the calling thread until stop().
    void serve();
    void stop();
    int clientsServed() const { return clients_.load(); }
    int framesReceived() const { return framesIn_.load(); }

    // Body `index` of the random bodies for `seed`: 1 to maxSize bytes, the same every time.
    static std::vector<uint8_t> randomBody(uint32_t seed, int index, int maxSize = 32767);
    // "hex:0a0b..." lines are hex bytes, other lines their own text; a file's lines, one body each.
    static std::vector<std::vector<uint8_t>> readBodies(const std::string& path);

private:
    void serveClient(int fd);

    TcpServerOptions options_;
    int listenFd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> clients_{0};
    std::atomic<int> framesIn_{0};
    std::thread thread_;
};

}  // namespace shelldev
