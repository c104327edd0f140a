// The socket client against raw C++ loopback code, in one run, through a real shelldev server:
//   - a burst of 100,000 bodies of 64 bytes through the receive thread, the queue and
//     handlerRecivePack into a Lua callback that counts them ("bodies_per_s"), beside a raw
//     blocking reader that cuts the same frames into bodies of their own;
//   - a round trip Lua send -> echo -> Lua callback, pumped by handlerRecivePack in a loop,
//     beside a raw blocking send and receive ("median_us", "p99_us").
#include <benchmark/benchmark.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/script/Lua.h"
#include "shell/script/HostLuaDelegate.h"
#include "shell/script/LuaManager.h"
#include "shell/script/register/ShellBindings.h"
#include "tools/shelldev/TcpServer.h"

namespace {

// Measures a message stream and a request-reply exchange over loopback TCP, each once through the
// Lua socket client and once with plain socket calls, against a server started inside the same
// process. Bodies travel behind a two-byte length, low byte first. The Lua side receives only
// while handlerRecivePack is being called, so its waits are loops that pump until a global, count
// or status, reaches the wanted value. Each burst iteration opens a fresh connection, while the
// round trips share one that is opened before timing.
constexpr int kBurst = 100000;
constexpr int kBodySize = 64;
using Clock = std::chrono::steady_clock;

// A whole engine with one LuaManager, plus the Lua functions that the benchmarks call by name. The
// static initstance is shared by the process, so it is reset both before setup and after shutdown,
// and no client inherits callbacks from an earlier one.
struct LuaClient {
    engine::Engine engine{engine::EngineOptions::manual(1)};
    LuaFramework::LuaManager* manager;
    lua_State* L;

    LuaClient() {
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
        manager = engine::GameObject::create("Driver")->addComponent<LuaFramework::LuaManager>(
            &LuaFramework::registerShellClasses);
        // open clears status before it connects, because a 1 left from the previous connection
        // would end its wait at once. roundTrip fixes its target count before sending, so the
        // reply is what completes it.
        manager->lua->doString(R"lua(
            count = 0
            local hub = GameLib.hostLua.HostLuaDelegate.initstance
            hub:setLuaToCSSocketReciveCallBack(function(b) count = count + 1 end)
            hub:setLuaToCSSocketStatusCallBack(function(s) status = s end)
            function open(port)
                status = nil
                sock = GameLib.socket.SocketNative.New()
                sock.maxBachNum = 1000000
                sock:connect("127.0.0.1", port)
                while status ~= 1 do sock:handlerRecivePack() end
            end
            function drain(n)
                while count < n do sock:handlerRecivePack() end
            end
            local body = string.rep("r", 64)
            function roundTrip()
                local want = count + 1
                sock:send(body)
                while count < want do sock:handlerRecivePack() end
            end
        )lua",
                               "bench");
        L = manager->lua->lua();
    }
    // The socket is closed and its last global reference collected while the Lua state still runs;
    // only then does the engine shut down.
    ~LuaClient() {
        manager->lua->doString("if sock then sock:close() end sock = nil collectgarbage()", "close");
        engine.shutdown();
        GameLib::hostLua::HostLuaDelegate::initstance.reset();
    }
    // Calls a global Lua function with one number and no results. A function that takes no
    // parameter, such as roundTrip, simply ignores it.
    void call(const char* function, double argument) {
        lua_getglobal(L, function);
        lua_pushnumber(L, argument);
        if (lua_pcall(L, 1, 0, 0) != 0) {
            // The message is copied before the pop, since Lua may free the string once it is off
            // the stack.
            std::string error = lua_tostring(L, -1);
            lua_pop(L, 1);
            throw std::runtime_error(error);
        }
    }
    void run(const std::string& chunk) { manager->lua->doString(chunk, "bench"); }
};

// `buffers`: the socket's send and receive buffer sizes (0: the system's).
int connectRaw(uint16_t port, int buffers = 0) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    int yes = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
    // Set before connect, because the receive buffer size influences the window scale agreed in
    // the handshake.
    if (buffers > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffers, sizeof buffers);
        ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffers, sizeof buffers);
    }
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(port);
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) throw std::runtime_error("connect");
    return fd;
}

shelldev::TcpServerOptions burstServer() {
    shelldev::TcpServerOptions o;
    o.burstCount = kBurst;
    o.burstSize = kBodySize;
    return o;
}

void BM_SocketBurstToLua(benchmark::State& bench) {
    shelldev::TcpServer server(burstServer());
    server.start();
    // Declared after the server and so destroyed first, closing its socket while the server still
    // exists.
    LuaClient client;
    for (auto _ : bench) {
        // The count must be zeroed before open, not after: open already pumps the socket while it
        // waits for the status, and bodies that arrive then would be lost to drain.
        client.run("count = 0");
        client.call("open", server.port());
        client.call("drain", kBurst);
        client.run("sock:close()");
    }
    bench.counters["bodies_per_s"] =
        benchmark::Counter(double(kBurst) * bench.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SocketBurstToLua)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawBurstReader(benchmark::State& bench) {
    shelldev::TcpServer server(burstServer());
    server.start();
    // pending carries the tail of an unfinished frame from one recv to the next, as TCP does not
    // keep frame boundaries.
    std::vector<uint8_t> chunk(64000), pending;
    for (auto _ : bench) {
        int fd = connectRaw(server.port(), int(bench.range(0)));
        int bodies = 0;
        pending.clear();
        while (bodies < kBurst) {
            ssize_t n = ::recv(fd, chunk.data(), chunk.size(), 0);
            // A closed connection or an error ends this burst early instead of looping forever.
            if (n <= 0) break;
            pending.insert(pending.end(), chunk.begin(), chunk.begin() + n);
            size_t at = 0;
            while (pending.size() - at >= 2) {
                // Low byte first: the bytes 64 and 0 give 64.
                size_t length = pending[at] | (pending[at + 1] << 8);
                // The body is not complete yet. A full chunk of 64,000 bytes holds 969 frames of
                // 66 bytes and 46 bytes of the next, which wait here for more data.
                if (pending.size() - at - 2 < length) break;
                std::vector<uint8_t> body(pending.begin() + long(at) + 2,
                                          pending.begin() + long(at + 2 + length));
                // Keeps the compiler from dropping the copy of a body that nobody reads.
                benchmark::DoNotOptimize(body.data());
                ++bodies;
                at += 2 + length;
            }
            // Consumed frames are removed once per recv, not once per body, so the tail is moved
            // only once.
            pending.erase(pending.begin(), pending.begin() + long(at));
        }
        ::close(fd);
    }
    bench.counters["bodies_per_s"] =
        benchmark::Counter(double(kBurst) * bench.iterations(), benchmark::Counter::kIsRate);
}
// 64000: the client's own buffer sizes; 0: the system's.
BENCHMARK(BM_RawBurstReader)->Arg(64000)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

// Sorts the samples in place and picks by index: of 1,000 samples the median is us[500] and p99 is
// us[990]. With no samples the counters are left out.
void reportLatencies(benchmark::State& bench, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    bench.counters["median_us"] = us[us.size() / 2];
    bench.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_SocketRoundTripLua(benchmark::State& bench) {
    shelldev::TcpServerOptions o;
    o.echo = true;
    shelldev::TcpServer server(o);
    server.start();
    LuaClient client;
    client.call("open", server.port());
    std::vector<double> us;
    for (auto _ : bench) {
        auto start = Clock::now();
        client.call("roundTrip", 0);
        // The sample is complete before push_back runs, so growth of the vector does not enter the
        // percentiles.
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    reportLatencies(bench, us);
}
BENCHMARK(BM_SocketRoundTripLua)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_RawRoundTrip(benchmark::State& bench) {
    shelldev::TcpServerOptions o;
    o.echo = true;
    shelldev::TcpServer server(o);
    server.start();
    int fd = connectRaw(server.port());
    // Two length bytes, 64 and 0, then 64 bytes of 'r', the same body that roundTrip sends.
    std::vector<uint8_t> frame(2 + 64, 'r');
    frame[0] = 64;
    frame[1] = 0;
    std::vector<uint8_t> answer(frame.size());
    std::vector<double> us;
    for (auto _ : bench) {
        auto start = Clock::now();
        ::send(fd, frame.data(), frame.size(), 0);
        size_t got = 0;
        // One recv may return only part of the echo, so reading goes on until all 66 bytes are in.
        while (got < answer.size()) {
            ssize_t n = ::recv(fd, answer.data() + got, answer.size() - got, 0);
            if (n <= 0) break;
            got += size_t(n);
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    ::close(fd);
    reportLatencies(bench, us);
}
BENCHMARK(BM_RawRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
