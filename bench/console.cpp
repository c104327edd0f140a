// The desktop console on a pseudo-terminal of its own: what a frame costs when nothing is typed,
// and what mirroring one log message costs with an empty input line and with a typed one (the
// line is cleared and drawn again around the message). The recording console (no terminal) is
// the reference for the same calls.
//
// The benchmarks run in a child process that leads a session on the pseudo-terminal, as a
// player started from a terminal does; the parent reads and drops what the terminal shows.
// Standard input and output are the terminal only inside each benchmark, so the report goes
// where it always goes.
#include <benchmark/benchmark.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "engine/platform/ConsoleRecording.h"
#include "shell/log/WinConsole.h"

namespace {

int terminalFd = -1;  // the pseudo-terminal's side that a program runs on
int keyboardFd = -1;  // its other side: what is written there is typed

// The terminal on standard input and output while it lives.
class OnTerminal {
public:
    OnTerminal() : in_(dup(0)), out_(dup(1)) {
        dup2(terminalFd, 0);
        dup2(terminalFd, 1);
    }
    ~OnTerminal() {
        std::fflush(stdout);
        dup2(in_, 0);
        dup2(out_, 1);
        close(in_);
        close(out_);
    }

private:
    int in_, out_;
};

struct Console {
    explicit Console(bool recorded) {
        engine::ConsoleRecording::recordAlways(recorded);
        engine = std::make_unique<engine::Engine>(engine::EngineOptions::manual());
        object = engine::GameObject::create("Console");
        console = object->addComponent<WinConsole>()->_consoleSwitch.get();
    }
    ~Console() {
        engine->shutdown();
        engine::ConsoleRecording::clear();
        engine::ConsoleRecording::recordAlways(false);
    }
    std::unique_ptr<engine::Engine> engine;
    engine::GameObject* object = nullptr;
    ConsoleSwitch* console = nullptr;
};

void BM_FrameWithoutKeys(benchmark::State& state) {
    OnTerminal terminal;
    Console c(state.range(0) == 0);
    if (c.console->console->isTerminal() != (state.range(0) == 1)) state.SkipWithError("no terminal");
    for (auto _ : state) c.console->Update();
    state.SetLabel(state.range(0) ? "terminal" : "recording");
}
BENCHMARK(BM_FrameWithoutKeys)->Arg(1)->Arg(0);

void BM_MirroredMessage(benchmark::State& state) {
    OnTerminal terminal;
    Console c(false);
    if (!c.console->console->isTerminal()) state.SkipWithError("no terminal");
    const bool typed = state.range(0) == 1;
    if (typed) {
        // Keys as the terminal sends them, read by the next frames.
        const std::string keys = "print(player.hp, 42)";
        if (::write(keyboardFd, keys.data(), keys.size()) < 0) state.SkipWithError("write");
        for (int i = 0; i < 50 && c.console->input->text() != keys; ++i) {
            c.console->input->update();
            usleep(1000);
        }
    }
    const std::string message = "LuaManager start 2, 解包lua文件:gamelua/Game.lua>>out/gamelua/Game.lua";
    for (auto _ : state) c.engine->log().warning(message);
    state.SetLabel(typed ? "line typed" : "line empty");
}
BENCHMARK(BM_MirroredMessage)->Arg(0)->Arg(1);

void BM_RecordedMessage(benchmark::State& state) {
    Console c(true);
    const std::string message = "LuaManager start 2, 解包lua文件:gamelua/Game.lua>>out/gamelua/Game.lua";
    int n = 0;
    for (auto _ : state) {
        c.engine->log().warning(message);
        if (++n == 4096) {  // the record would grow without end
            state.PauseTiming();
            engine::ConsoleRecording::clear();
            n = 0;
            state.ResumeTiming();
        }
    }
}
BENCHMARK(BM_RecordedMessage);

}  // namespace

int main(int argc, char** argv) {
    int master = -1, slave = -1;
    winsize size{};
    size.ws_col = 200;
    size.ws_row = 50;
    if (openpty(&master, &slave, nullptr, nullptr, &size) != 0) return 1;
    const pid_t child = fork();
    if (child == 0) {
        keyboardFd = master;
        setsid();
        if (ioctl(slave, TIOCSCTTY, 0) != 0) ioctl(slave, TIOCSCTTY, 1);
        terminalFd = slave;
        benchmark::Initialize(&argc, argv);
        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        return 0;
    }
    close(slave);
    int status = 0;
    for (;;) {
        pollfd p{master, POLLIN, 50};
        if (poll(&p, 1, 50) > 0) {
            char buffer[65536];
            if (::read(master, buffer, sizeof buffer) <= 0 && waitpid(child, &status, WNOHANG) == child)
                break;
        }
        if (waitpid(child, &status, WNOHANG) == child) break;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}
