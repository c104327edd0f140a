#pragma once

// Runs a program on a fresh pseudo-terminal, as a user's shell would start it there: in a
// session of its own with the terminal as its controlling terminal and standard input, output
// and error. The test types on the terminal, reads what it shows, and compares its settings.
// A program may also take commands on fd 3 and answer each with one line on fd 4.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace testsupport {

class PtyProcess {
public:
    explicit PtyProcess(const std::vector<std::string>& argv, bool commands = false) {
        winsize size{};
        size.ws_col = 80;
        size.ws_row = 24;
        if (openpty(&master_, &slave_, nullptr, nullptr, &size) != 0) return;
        tcgetattr(slave_, &initial_);
        int toChild[2] = {-1, -1}, fromChild[2] = {-1, -1};
        if (commands && (pipe2(toChild, O_CLOEXEC) != 0 || pipe2(fromChild, O_CLOEXEC) != 0)) return;
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        // Made before the fork: the child only calls what is safe between fork and exec.
        std::vector<std::string> envText = {"TERM=xterm"};
        for (char** e = environ; *e; ++e) {
            if (std::strncmp(*e, "TERM=", 5) != 0) envText.emplace_back(*e);
        }
        std::vector<char*> env;
        for (auto& e : envText) env.push_back(e.data());
        env.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            setsid();
            if (ioctl(slave_, TIOCSCTTY, 0) != 0) ioctl(slave_, TIOCSCTTY, 1);
            // Out of the way of 0 to 4 first, then into place.
            const int terminal = fcntl(slave_, F_DUPFD, 10);
            if (commands) {
                const int in = fcntl(toChild[0], F_DUPFD, 10), out = fcntl(fromChild[1], F_DUPFD, 10);
                dup2(in, 3);
                dup2(out, 4);
            }
            for (int fd = 0; fd < 3; ++fd) dup2(terminal, fd);
            execve(args[0], args.data(), env.data());
            _exit(127);
        }
        if (commands) {
            close(toChild[0]);
            close(fromChild[1]);
            commandFd_ = toChild[1];
            replyFd_ = fromChild[0];
        }
        reader_ = std::thread([this] { readLoop(); });
    }

    ~PtyProcess() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        for (int fd : {master_, slave_, commandFd_, replyFd_}) {
            if (fd >= 0) close(fd);
        }
    }

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }

    void type(std::string_view keys) {
        if (::write(master_, keys.data(), keys.size()) < 0) return;
    }

    // Sends one command line and returns the answer line, or "no answer" after 20 s.
    std::string command(const std::string& line) {
        std::string text = line + "\n";
        if (::write(commandFd_, text.data(), text.size()) < 0) return "no answer";
        std::string answer;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < end) {
            pollfd p{replyFd_, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0) continue;
            char c;
            if (::read(replyFd_, &c, 1) != 1) break;
            if (c == '\n') return answer;
            answer.push_back(c);
        }
        return "no answer";
    }

    // Waits until the terminal has shown `text`, counting from `from`.
    bool waitFor(std::string_view text, std::size_t from = 0, int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            if (output().find(text, from) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return false;
    }

    std::string output() const {
        std::lock_guard lock(mutex_);
        return output_;
    }

    const termios& initialSettings() const { return initial_; }
    termios settings() const {
        termios now{};
        tcgetattr(slave_, &now);
        return now;
    }
    bool settingsAsAtStart() const {
        termios now = settings();
        return now.c_iflag == initial_.c_iflag && now.c_oflag == initial_.c_oflag &&
               now.c_cflag == initial_.c_cflag && now.c_lflag == initial_.c_lflag &&
               std::memcmp(now.c_cc, initial_.c_cc, sizeof now.c_cc) == 0;
    }

    // The exit status as waitpid gives it, or -1 when the program is still running after
    // `timeoutMs`.
    int wait(int timeoutMs = 20000) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        while (std::chrono::steady_clock::now() < end) {
            int status = 0;
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                exited_ = true;
                // What it showed last is on its way from the terminal still.
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
                return status;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return -1;
    }

private:
    void readLoop() {
        while (!stop_) {
            pollfd p{master_, POLLIN, 0};
            if (poll(&p, 1, 20) <= 0) continue;
            char buffer[4096];
            const ssize_t n = ::read(master_, buffer, sizeof buffer);
            if (n <= 0) continue;
            std::lock_guard lock(mutex_);
            output_.append(buffer, static_cast<std::size_t>(n));
        }
    }

    int master_ = -1, slave_ = -1, commandFd_ = -1, replyFd_ = -1;
    pid_t pid_ = -1;
    bool exited_ = false;
    termios initial_{};
    std::thread reader_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string output_;
};

}  // namespace testsupport
