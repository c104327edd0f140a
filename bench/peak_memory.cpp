// Peak resident memory of the example game run by the player against a bare GLES program on the
// same GPU: each runs as a child process, and the kernel's count of its peak (ru_maxrss) is read
// when it ends. With a display both open a window (run it under Xvfb for a reproducible one);
// without one both run headless.
//   bench_peak_memory [--frames N] [--size WxH]
// Google Benchmark's flags (given by scripts/bench) are accepted and ignored.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/gfx/window/SdlWindow.h"

namespace {

struct Run {
    bool ok = false;
    long peakKib = 0;
};

// Forks rather than spawning with a shared address space, so that the child's count starts from
// its own pages, not from this program's. Its output goes to `log`.
Run runChild(const std::vector<std::string>& command, const std::string& workingDir, const std::string& log) {
    std::vector<char*> argv;
    argv.reserve(command.size() + 1);
    for (const std::string& arg : command) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid < 0) return {};
    if (pid == 0) {
        int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (out < 0 || chdir(workingDir.c_str()) != 0) _exit(127);
        dup2(out, STDOUT_FILENO);
        dup2(out, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    if (wait4(pid, &status, 0, &usage) != pid) return {};
    return {WIFEXITED(status) && WEXITSTATUS(status) == 0, usage.ru_maxrss};
}

double mib(long kib) {
    return static_cast<double>(kib) / 1024.0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string frames = "90", size = "1920x1080";
    for (int i = 1; i < argc; ++i) {
        if (!std::strcmp(argv[i], "--frames") && i + 1 < argc) {
            frames = argv[++i];
        } else if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
            size = argv[++i];
        } else if (std::strncmp(argv[i], "--benchmark", 11) != 0) {
            std::fprintf(stderr, "usage: bench_peak_memory [--frames N] [--size WxH]\n");
            return 2;
        }
    }
    namespace fs = std::filesystem;
    const bool windowed = engine::window::displayAvailable();
    const fs::path here = fs::canonical("/proc/self/exe").parent_path();
    const fs::path work = fs::temp_directory_path() / ("clientshell-peak-" + std::to_string(getpid()));
    fs::create_directories(work / "persistent");

    std::vector<std::string> bare = {(here / "bare_gles").string(), "--size", size, "--frames", frames};
    const std::string build = SHELL_BINARY_DIR;
    std::vector<std::string> game = {build + "/player/shellplayer",
                                     "--data",
                                     build + "/data/game",
                                     "--persistent",
                                     (work / "persistent").string(),
                                     "--size",
                                     size,
                                     "--frames",
                                     frames,
                                     "--manual-clock"};
    if (!windowed) {
        bare.push_back("--headless");
        game.push_back("--headless");
    }
    Run floor = runChild(bare, work.string(), (work / "bare.log").string());
    Run player = runChild(game, work.string(), (work / "game.log").string());
    if (!floor.ok || !player.ok) {
        std::fprintf(stderr, "bench_peak_memory: the %s run failed; its output is in %s\n",
                     floor.ok ? "game" : "bare", (work / (floor.ok ? "game.log" : "bare.log")).c_str());
        return 1;
    }
    std::printf("peak resident memory, %s, %s, %s frames\n", windowed ? "in a window" : "headless",
                size.c_str(), frames.c_str());
    std::printf("  bare GLES program  %8.1f MiB\n", mib(floor.peakKib));
    std::printf("  example game       %8.1f MiB\n", mib(player.peakKib));
    std::printf("  ratio              %8.2f\n",
                static_cast<double>(player.peakKib) / static_cast<double>(floor.peakKib));
    fs::remove_all(work);
    return 0;
}
