/*
 * Downloads a body into a temporary file beside the target and renames it only when every step
 * succeeded, so a failed or stopped download never puts a partial file at the target path.
 * Failures travel as text: the inner function turns a stop or an exception into a message, and the
 * outer one runs the later steps only while that message is empty.
 */
#include "shell/res/HttpClientDownload.h"

#include "shell/res/DownloadTransfer.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

std::string transfer(const std::string& url, FILE* file, const std::stop_token& stop) {
    DownloadTransfer::Handler handler{
        [](int64_t) {},
        [file](const uint8_t* data, size_t n) {
            // A short write counts as a failure, since the file would otherwise miss bytes from
            // its middle.
            if (std::fwrite(data, 1, n, file) != n) {
                throw DownloadError(std::string("cannot write the file: ") + std::strerror(errno));
            }
        },
        [&stop] { return stop.stop_requested(); }};
    // The HTTP client's own buffer size, and any URL it can fetch (a local file:// too).
    const DownloadOptions options{102400, nullptr};
    try {
        return DownloadTransfer::run(url, DownloadTimeouts{}, handler, options) ? std::string() : "stopped";
    } catch (const std::exception& e) {
        return e.what();
    }
}

}  // namespace

std::string httpClientDownload(const std::string& url, const std::string& path, std::stop_token stop) {
    const std::string temp = path + "_tempfile";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return "cannot create " + temp + ": " + std::strerror(errno);
    std::string error = transfer(url, file, std::move(stop));
    // Closing flushes buffered bytes, so it can fail after every write succeeded; an earlier error
    // text is kept.
    if (std::fclose(file) != 0 && error.empty()) error = "cannot write " + temp + ": " + std::strerror(errno);
    std::error_code ec;
    if (error.empty()) {
        std::filesystem::rename(temp, path, ec);
        if (ec) error = "cannot move " + temp + " to " + path + ": " + ec.message();
    }
    if (!error.empty()) std::filesystem::remove(temp, ec);
    return error;
}
