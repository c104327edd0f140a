#include "shell/res/HttpClientDownload.h"

#include <curl/curl.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>

namespace {

constexpr long receiveBufferSize = 102400;
constexpr long connectTimeoutSeconds = 15;
constexpr long stallSeconds = 60;

struct Transfer {
    FILE* file = nullptr;
    std::stop_token stop;
    std::string writeError;
};

size_t writeBody(char* data, size_t size, size_t count, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    size_t bytes = size * count;
    if (std::fwrite(data, 1, bytes, transfer->file) != bytes) {
        transfer->writeError = std::strerror(errno);
        return 0;
    }
    return bytes;
}

int progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    return static_cast<Transfer*>(user)->stop.stop_requested() ? 1 : 0;
}

struct CurlDeleter {
    void operator()(CURL* curl) const { curl_easy_cleanup(curl); }
};

// Curl's global set-up is not thread-safe; done once, before the first transfer.
void initCurlOnce() {
    static const CURLcode ready = curl_global_init(CURL_GLOBAL_DEFAULT);
    (void)ready;
}

std::string transfer(const std::string& url, FILE* file, std::stop_token stop) {
    std::unique_ptr<CURL, CurlDeleter> curl(curl_easy_init());
    if (!curl) return "cannot start the HTTP client";
    Transfer state{file, std::move(stop), {}};
    char message[CURL_ERROR_SIZE] = {};
    CURL* c = curl.get();
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_BUFFERSIZE, receiveBufferSize);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, writeBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &state);
    curl_easy_setopt(c, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(c, CURLOPT_XFERINFOFUNCTION, progress);
    curl_easy_setopt(c, CURLOPT_XFERINFODATA, &state);
    curl_easy_setopt(c, CURLOPT_ERRORBUFFER, message);
    curl_easy_setopt(c, CURLOPT_FAILONERROR, 1L);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, connectTimeoutSeconds);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, stallSeconds);
    CURLcode code = curl_easy_perform(c);
    if (code == CURLE_OK) return {};
    if (code == CURLE_ABORTED_BY_CALLBACK) return "stopped";
    if (code == CURLE_WRITE_ERROR && !state.writeError.empty()) return "cannot write the file: " + state.writeError;
    return message[0] ? message : curl_easy_strerror(code);
}

}  // namespace

std::string httpClientDownload(const std::string& url, const std::string& path, std::stop_token stop) {
    initCurlOnce();
    const std::string temp = path + "_tempfile";
    FILE* file = std::fopen(temp.c_str(), "wb");
    if (!file) return "cannot create " + temp + ": " + std::strerror(errno);
    std::string error = transfer(url, file, std::move(stop));
    if (std::fclose(file) != 0 && error.empty()) error = "cannot write " + temp + ": " + std::strerror(errno);
    std::error_code ec;
    if (error.empty()) {
        std::filesystem::rename(temp, path, ec);
        if (ec) error = "cannot move " + temp + " to " + path + ": " + ec.message();
    }
    if (!error.empty()) std::filesystem::remove(temp, ec);
    return error;
}
