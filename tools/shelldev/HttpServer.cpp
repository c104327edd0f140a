#include "tools/shelldev/HttpServer.h"

#include <arpa/inet.h>
#include <httplib.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <list>
#include <mutex>
#include <stdexcept>

namespace shelldev {

namespace {

// The most that one Body::send() passes on, and the size of its buffer.
constexpr size_t kPiece = 64 * 1024;
constexpr int kBacklog = 1024;
// The longest a waiting body sleeps before it looks again at the stop flag and its client.
constexpr auto kPollStep = std::chrono::milliseconds(10);

// One thread per connection, so that any number of clients are served at once; counts the
// connections open and joins every thread at shutdown.
class ThreadPerConnection : public httplib::TaskQueue {
public:
    explicit ThreadPerConnection(std::atomic<int>& open) : open_(open) {}

    void enqueue(std::function<void()> fn) override {
        std::lock_guard lock(mutex_);
        // Ended threads are joined here, at the next connection, or in shutdown(); until then they
        // stay in the list.
        reapLocked();
        open_.fetch_add(1);
        // The thread keeps a pointer to its worker's done flag. A std::list never moves its
        // elements, so the pointer holds while other workers are added and erased.
        auto& worker = workers_.emplace_back();
        worker.thread = std::thread([this, fn = std::move(fn), done = &worker.done] {
            fn();
            open_.fetch_sub(1);
            // Must be the last thing the thread does: reapLocked() joins under the lock once it
            // sees the flag, and would otherwise hold up new connections.
            done->store(true);
        });
    }

    void shutdown() override {
        std::list<Worker> workers;
        {
            std::lock_guard lock(mutex_);
            // Joining may take long, so it happens on a local list after the lock is released.
            // Swapping lists keeps the elements where they are, and the done pointers with them.
            workers.swap(workers_);
        }
        for (auto& worker : workers) worker.thread.join();
    }

private:
    struct Worker {
        std::thread thread;
        std::atomic<bool> done{false};
    };

    // The caller must hold mutex_.
    void reapLocked() {
        for (auto it = workers_.begin(); it != workers_.end();) {
            if (it->done.load()) {
                it->thread.join();
                it = workers_.erase(it);
            } else {
                ++it;
            }
        }
    }

    std::atomic<int>& open_;
    std::mutex mutex_;
    std::list<Worker> workers_;
};

int64_t nonNegative(const std::string& name, const std::string& value) {
    try {
        size_t used = 0;
        long long n = std::stoll(value, &used);
        // The used count refuses trailing text such as "10k". Text that is no number, or too large
        // a one, makes stoll throw, and all these cases end in the one message below.
        if (used == value.size() && n >= 0) return n;
    } catch (const std::exception&) {
    }
    throw std::invalid_argument(name + " expects a number of 0 or more, got '" + value + "'");
}

bool flag(const std::string& name, const std::string& value) {
    // An empty value counts as yes, so a bare "?chunked" does the same as "?chunked=1".
    if (value == "1" || value.empty()) return true;
    if (value == "0") return false;
    throw std::invalid_argument(name + " expects 0 or 1, got '" + value + "'");
}

std::string percentEncode(const std::string& text, bool keepSlash) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    // The unsigned type matters: std::isalnum is undefined for negative values, and the shift
    // below must give 0 to 15. A space, 0x20, becomes "%20".
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~' || (keepSlash && c == '/')) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// The served file for a request path, or empty when the path leaves the folder or names no
// regular file.
std::filesystem::path fileFor(const std::string& root, const std::string& path) {
    // The leading slash has to go, because joining an absolute path to the root would replace the
    // root instead of extending it.
    std::filesystem::path relative = std::filesystem::path(path).relative_path();
    for (const auto& part : relative) {
        // Whole parts are compared, so a name like "a..b" is still served.
        if (part == "..") return {};
    }
    std::filesystem::path full = std::filesystem::path(root) / relative;
    std::error_code error;
    if (!std::filesystem::is_regular_file(full, error)) return {};
    return full;
}

// The socket of a request's connection, found by its two ports (the server does not hand it
// to handlers); -1 if not found.
int socketOf(const httplib::Request& request) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd", error)) {
        int fd = -1;
        try {
            fd = std::stoi(entry.path().filename().string());
        } catch (const std::exception&) {
            continue;
        }
        sockaddr_in local{}, peer{};
        socklen_t localSize = sizeof local, peerSize = sizeof peer;
        if (::getsockname(fd, reinterpret_cast<sockaddr*>(&local), &localSize) != 0) continue;
        if (::getpeername(fd, reinterpret_cast<sockaddr*>(&peer), &peerSize) != 0) continue;
        if (local.sin_family != AF_INET || peer.sin_family != AF_INET) continue;
        if (ntohs(local.sin_port) == request.local_port && ntohs(peer.sin_port) == request.remote_port)
            return fd;
    }
    return -1;
}

// A connection whose socket was not found has lost its peer already (its address is gone).
bool peerGone(int fd) {
    if (fd < 0) return true;
    pollfd p{fd, POLLIN | POLLRDHUP, 0};
    // The zero timeout makes this a glance, not a wait; no event, or a failed poll, counts as a
    // peer still there.
    if (::poll(&p, 1, 0) <= 0) return false;
    if (p.revents & (POLLRDHUP | POLLHUP | POLLERR)) return true;
    char c;
    // Readable can mean either more request data or the end of the stream. Peeking tells them
    // apart without taking a byte from the library: 0 means the peer has closed.
    return ::recv(fd, &c, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Generated bodies repeat a table whose length is prime, so that no power-of-two chunk size
// lines up with it; pieces are copied from the table, not computed byte by byte.
constexpr size_t kPatternPeriod = 65521;
const std::vector<char>& pattern() {
    // Built on first use; the language guarantees one initialisation even when several connection
    // threads arrive together.
    static const std::vector<char> table = [] {
        std::vector<char> t(kPatternPeriod);
        // A fixed start gives the same table in every run. It must not be zero, since shifts and
        // exclusive-ors of zero stay zero.
        uint32_t x = 2463534242u;
        for (auto& c : t) {
            x ^= x << 13, x ^= x >> 17, x ^= x << 5;
            c = static_cast<char>(x & 0xFF);
        }
        return t;
    }();
    return table;
}

void fillGenerated(char* out, uint64_t offset, uint64_t count) {
    const auto& table = pattern();
    while (count > 0) {
        size_t at = offset % kPatternPeriod;
        // Each copy stops at the table's end: for offset 65500 and count 100, 21 bytes come from
        // the end and then 79 from the start.
        size_t n = std::min<uint64_t>(count, kPatternPeriod - at);
        std::memcpy(out, table.data() + at, n);
        out += n, offset += n, count -= n;
    }
}

// A response body: the payload (a file or generated bytes), then the trailer if any, sent as
// the faults say.
class Body {
public:
    Body(const std::filesystem::path& file, uint64_t payload, const HttpFaults& faults,
         const std::atomic<bool>& stopping, const httplib::Request& request)
        : payload_(payload), faults_(faults), stopping_(stopping), request_(request) {
        if (!file.empty()) {
            file_ = std::fopen(file.c_str(), "rb");
            if (!file_) throw std::runtime_error("cannot open " + file.string());
        }
        if (faults.trailer != Trailer::None)
            trailer_ = HttpServer::trailer(payload, faults.trailer == Trailer::Wrong);
        buffer_.resize(kPiece);
    }
    ~Body() {
        if (file_) std::fclose(file_);
    }
    Body(const Body&) = delete;
    Body& operator=(const Body&) = delete;

    uint64_t total() const { return payload_ + trailer_.size(); }

    // Sends the next piece from `offset`; false ends the connection.
    bool send(uint64_t offset, httplib::DataSink& sink) {
        // Tested before the faults, so a drop or stall point at or beyond the total has no effect
        // and the body arrives whole.
        if (offset >= total()) return true;
        if (faults_.dropAfter >= 0 && offset >= static_cast<uint64_t>(faults_.dropAfter)) return false;
        if (faults_.stallAfter >= 0 && offset >= static_cast<uint64_t>(faults_.stallAfter)) {
            stall();
            return false;
        }
        uint64_t piece = std::min<uint64_t>(total() - offset, kPiece);
        // Pieces are cut to end exactly at the fault. With drop=100000 the sends are 65536 and
        // 34464 bytes, and the next call, at offset 100000, ends the connection.
        if (faults_.dropAfter >= 0) piece = std::min<uint64_t>(piece, faults_.dropAfter - offset);
        if (faults_.stallAfter >= 0) piece = std::min<uint64_t>(piece, faults_.stallAfter - offset);
        if (faults_.rate > 0) {
            // A twentieth of a second's bytes at a time keeps the flow even: 50 bytes at rate
            // 1000. Rates below 20 would round to an empty piece, hence the minimum of 1.
            piece = std::min<uint64_t>(piece, std::max<int64_t>(1, faults_.rate / 20));
            if (!waitForRate(offset)) return false;
        }
        // A file that has become shorter since its size was taken ends the connection instead of
        // sending stale buffer bytes.
        if (!read(offset, piece)) return false;
        return sink.write(buffer_.data(), piece);
    }

private:
    bool read(uint64_t offset, uint64_t count) {
        // The test of offset keeps the unsigned subtraction from wrapping once the payload is
        // done. A piece may span both parts: payload 100, offset 0 and count 106 give 100 payload
        // bytes and then trailer bytes 0 to 5.
        uint64_t fromPayload = offset < payload_ ? std::min(count, payload_ - offset) : 0;
        if (fromPayload > 0) {
            if (file_) {
                if (std::fseek(file_, static_cast<long>(offset), SEEK_SET) != 0) return false;
                if (std::fread(buffer_.data(), 1, fromPayload, file_) != fromPayload) return false;
            } else {
                fillGenerated(buffer_.data(), offset, fromPayload);
            }
        }
        for (uint64_t i = fromPayload; i < count; ++i) buffer_[i] = trailer_[offset + i - payload_];
        return true;
    }

    // Sleeps until `offset` bytes are due at the configured rate.
    bool waitForRate(uint64_t offset) {
        // Reckoned from the body's creation, not from the last piece, so delays do not add up. At
        // rate 1000, offset 500 is due after half a second, and offset 0 at once.
        auto due = start_ + std::chrono::microseconds(offset * 1'000'000 / faults_.rate);
        while (std::chrono::steady_clock::now() < due) {
            if (stopping_.load() || peerGone(socket())) return false;
            std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(
                due - std::chrono::steady_clock::now(), kPollStep));
        }
        return true;
    }

    // Sends nothing and keeps the connection open until the server stops or the client leaves;
    // send() then ends it.
    void stall() {
        while (!stopping_.load() && !peerGone(socket())) std::this_thread::sleep_for(kPollStep);
    }

    int socket() {
        // The search through the open descriptors runs once, and only for bodies that have to
        // wait; a failed search, -1, is remembered too.
        if (socket_ == -2) socket_ = socketOf(request_);
        return socket_;
    }

    uint64_t payload_;
    HttpFaults faults_;
    const std::atomic<bool>& stopping_;
    const httplib::Request& request_;
    std::FILE* file_ = nullptr;
    int socket_ = -2;  // -2: not looked up yet
    std::string trailer_;
    std::vector<char> buffer_;
    std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
};

}  // namespace

HttpServer::HttpServer(HttpServerOptions options) : options_(std::move(options)) {
    if (!std::filesystem::is_directory(options_.root)) {
        throw std::runtime_error("shelldev http: no folder " + options_.root);
    }
    server_ = std::make_unique<httplib::Server>();
    server_->new_task_queue = [this] { return new ThreadPerConnection(open_); };
    server_->set_write_timeout(60, 0);
    // An idle kept-alive connection holds its thread, and stop() waits for it, this long.
    server_->set_keep_alive_timeout(1);
    server_->Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
        handle(request, response);
    });
    // Remember the listening socket, keeping the usual SO_REUSEADDR.
    server_->set_socket_options([this](int fd) {
        int yes = 1;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        listenFd_ = fd;
    });
    int port = -1;
    if (options_.port == 0) {
        port = server_->bind_to_any_port("127.0.0.1");
    } else if (server_->bind_to_port("127.0.0.1", options_.port)) {
        port = options_.port;
    }
    if (port <= 0)
        throw std::runtime_error("shelldev http: cannot listen on 127.0.0.1:" +
                                 std::to_string(options_.port));
    port_ = static_cast<uint16_t>(port);
    // The library listens with a tiny backlog; a burst of a hundred connects would otherwise
    // overflow it and wait a second for the SYN to be sent again.
    if (listenFd_ >= 0) ::listen(listenFd_, kBacklog);
}

HttpServer::~HttpServer() {
    stop();
}

std::string HttpServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void HttpServer::start() {
    thread_ = std::thread([this] { serve(); });
}

void HttpServer::serve() {
    {
        // The check and the flag form one step against stop(): either stop() came first and
        // nothing is served, or stop() sees serving_ and waits for the loop.
        std::lock_guard lock(serveMutex_);
        if (stopping_.load()) return;
        serving_ = true;
    }
    server_->listen_after_bind();
    // Lets stop() leave its wait when the loop has already ended, or never managed to run.
    served_.store(true);
}

void HttpServer::stop() {
    bool serving = false;
    {
        std::lock_guard lock(serveMutex_);
        stopping_.store(true);
        serving = serving_;
    }
    if (serving) {
        // The library only stops a server that has begun to run.
        while (!server_->is_running() && !served_.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        server_->stop();
    } else if (listenFd_ >= 0) {
        // Never served: the library leaves the socket listening, and connects would hang.
        ::close(listenFd_);
    }
    listenFd_ = -1;
    if (thread_.joinable()) thread_.join();
}

bool HttpServer::waitForOpenConnections(int count, std::chrono::milliseconds limit) const {
    auto until = std::chrono::steady_clock::now() + limit;
    // The count must match exactly and is tested before the time, so a limit of 0 still succeeds
    // when it already fits. A connection counts until its thread's work has returned.
    while (open_.load() != count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

std::string HttpServer::trailer(uint64_t payloadLength, bool wrong) {
    // The low 32 bits of the payload length, without the trailer, follow "LN" with the lowest byte
    // first: 1000 gives E8 03 00 00, and the wrong form E9 03 00 00.
    uint32_t n = static_cast<uint32_t>(payloadLength + (wrong ? 1 : 0));
    std::string t = "LN";
    for (int i = 0; i < 4; ++i) t += static_cast<char>((n >> (8 * i)) & 0xFF);
    return t;
}

char HttpServer::generatedByte(uint64_t index) {
    // Reads the same table as the served bodies, so a caller can check a byte at any index without
    // building the body.
    return pattern()[index % kPatternPeriod];
}

void HttpServer::applyQuery(HttpFaults& faults, const std::string& name, const std::string& value) {
    if (name == "trailer") {
        if (value == "wrong")
            faults.trailer = Trailer::Wrong;
        else
            faults.trailer = flag(name, value) ? Trailer::Right : Trailer::None;
    } else if (name == "chunked") {
        faults.chunked = flag(name, value);
    } else if (name == "status") {
        int64_t status = nonNegative(name, value);
        if (status < 100 || status > 599)
            throw std::invalid_argument("status expects 100 to 599, got " + value);
        faults.status = static_cast<int>(status);
    } else if (name == "drop") {
        faults.dropAfter = nonNegative(name, value);
    } else if (name == "rate") {
        faults.rate = nonNegative(name, value);
    } else if (name == "stall") {
        faults.stallAfter = nonNegative(name, value);
    } else if (name == "redirect") {
        int64_t n = nonNegative(name, value);
        if (n > 1000) throw std::invalid_argument("redirect expects 0 to 1000, got " + value);
        faults.redirects = static_cast<int>(n);
    } else if (name == "size") {
        faults.size = nonNegative(name, value);
    } else {
        throw std::invalid_argument("unknown parameter '" + name + "'");
    }
}

void HttpServer::handle(const httplib::Request& request, httplib::Response& response) {
    requests_.fetch_add(1);
    HttpFaults faults = options_.faults;
    try {
        for (const auto& [name, value] : request.params) applyQuery(faults, name, value);
    } catch (const std::invalid_argument& e) {
        response.status = 400;
        response.set_content(std::string("shelldev http: ") + e.what() + "\n", "text/plain");
        return;
    }

    if (faults.redirects > 0) {
        std::string location = percentEncode(request.path, true) + "?";
        for (const auto& [name, value] : request.params) {
            if (name != "redirect")
                location += percentEncode(name, false) + "=" + percentEncode(value, false) + "&";
        }
        location += "redirect=" + std::to_string(faults.redirects - 1);
        response.status = 302;
        response.set_header("Location", location);
        return;
    }

    std::filesystem::path file;
    uint64_t payload = 0;
    if (faults.size >= 0) {
        payload = static_cast<uint64_t>(faults.size);
    } else {
        file = fileFor(options_.root, request.path);
        std::error_code error;
        if (file.empty() || (payload = std::filesystem::file_size(file, error), error)) {
            response.status = 404;
            response.set_content("shelldev http: not found: " + request.path + "\n", "text/plain");
            return;
        }
    }

    std::shared_ptr<Body> body;
    try {
        body = std::make_shared<Body>(file, payload, faults, stopping_, request);
    } catch (const std::exception& e) {
        response.status = 500;
        response.set_content(std::string("shelldev http: ") + e.what() + "\n", "text/plain");
        return;
    }
    response.status = faults.status;
    const char* type = "application/octet-stream";
    if (faults.chunked) {
        response.set_chunked_content_provider(type, [body](size_t offset, httplib::DataSink& sink) {
            if (offset >= body->total()) {
                sink.done();
                return true;
            }
            return body->send(offset, sink);
        });
    } else if (body->total() == 0) {
        // The library sends a provider of no bytes with no length at all, which leaves a client
        // waiting: an empty body is plain content.
        response.set_content("", type);
    } else {
        response.set_content_provider(
            body->total(), type,
            [body](size_t offset, size_t, httplib::DataSink& sink) { return body->send(offset, sink); });
    }
}

}  // namespace shelldev
