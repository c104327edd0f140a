/*
 * Formats log lines and sends them to the engine console, to numbered day files, or to both. write
 * builds the line and writeToFile appends it, moving on to the next file number once the size
 * limit is reached. create selects day, number and path and opens the file; a negative fileStream_
 * means that no file is open, and file output is then skipped. File state is guarded by one lock
 * shared by all writers in the process.
 */
#include "shell/log/LogWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/core/SystemIo.h"
#include "shell/log/LogClock.h"
#include "shell/log/LogLineBuffer.h"

namespace LuaFramework {

// Recursive because writeToFile calls create and close with the lock held, and both lock again. A
// failure reported under the lock can also come back into the log through the engine hook on the
// same thread.
std::recursive_mutex LogWrite::locker;

namespace {

// `what` must not be empty, or the loop would not end. The search resumes at the cut, so a match
// formed across it from earlier text stays: "aabb" without "ab" gives "ab".
std::string removeAll(std::string text, std::string_view what) {
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at))
        text.erase(at, what.size());
    return text;
}

// The parts are views into `text`, which must outlive them. Empty parts are kept: "a__b" at '_'
// gives "a", "" and "b".
std::vector<std::string_view> splitAt(std::string_view text, char separator) {
    std::vector<std::string_view> parts;
    for (size_t start = 0;;) {
        size_t end = text.find(separator, start);
        parts.push_back(
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
        if (end == std::string_view::npos) return parts;
        start = end + 1;
    }
}

// The digit check refuses a sign, which from_chars would accept as a minus; a number too large for
// int gives no value.
std::optional<int> decimalNumber(std::string_view text) {
    int value = 0;
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::string saveFolderFor(const engine::Application& app, engine::Log& console) {
    switch (app.platform()) {
        case engine::PlatformKind::Desktop:
            return removeAll(app.streamingAssetsPath(), "StreamingAssets") + "/RunResource/Log/";
        case engine::PlatformKind::Editor:
        case engine::PlatformKind::MacosEditor: {
            std::string project = app.streamingAssetsPath();
            // Backslashes become slashes first, so that the folder pattern below can match.
            std::ranges::replace(project, '\\', '/');
            project = removeAll(std::move(project), "/Assets/StreamingAssets");
            size_t lastSlash = project.rfind('/');
            // The project's own folder name keeps the logs of different projects apart:
            // "/w/Proj/Assets/StreamingAssets" becomes "/Proj" below the persistent data path.
            std::string segment = lastSlash == std::string::npos ? "/" + project : project.substr(lastSlash);
            std::string folder = app.persistentDataPath() + segment + "/RunResource/Log/";
            console.log("SAVE PATH" + folder);
            return folder;
        }
        default:
            return app.persistentDataPath() + "/Log/";
    }
}

// The match is exact, so a level such as "SYS_ERROR" goes out as a plain log line.
engine::LogType consoleType(std::string_view level) {
    if (level == "ERROR" || level == "EXCEPT") return engine::LogType::Error;
    if (level == "WARNING") return engine::LogType::Warning;
    return engine::LogType::Log;
}

constexpr const char* kCreateSite = "LuaFramework.LogWrite-create(): ";
constexpr const char* kWriteSite = "LuaFramework.LogWrite-write(): ";

}  // namespace

LogWrite::LogWrite(LogOutputWay outputWay) : LogWrite(outputWay, engine::Engine::current()) {}

LogWrite::LogWrite(LogOutputWay outputWay, engine::Engine& engine)
    : console_(engine.log()), outputWay_(outputWay), curDay_(logDayText()) {
    saveLogDir_ = saveFolderFor(engine.application(), console_);
    std::lock_guard lock(locker);
    // Continues with the day's highest file number, so a restart appends to the latest file
    // instead of going back to the first.
    fileNo_ = getMaxFileNo(curDay_);
    if (writesFile(outputWay)) create(curDay_, fileNo_);
}

LogWrite::~LogWrite() {
    close();
}

void LogWrite::write(std::string_view name, std::string_view level, std::string_view log) {
    write(name, level, std::span(&log, 1));
}

void LogWrite::write(std::string_view name, std::string_view level, std::span<const std::string_view> log) {
    size_t textSize = 0;
    for (std::string_view piece : log) textSize += piece.size();
    // A line without text is dropped before any prefix is built.
    if (textSize == 0) return;

    LogLineBuffer buffer;
    std::string& line = buffer.text();
    line.append("[").append(level).append("][");
    appendLogTimeText(line);
    line.append("][").append(name).append("] ");
    for (std::string_view piece : log) line.append(piece);

    // Read once, so both decisions for this line use the same setting. The console gets the line
    // before the newline is added for the file.
    LogOutputWay way = outputWay();
    if (writesConsole(way)) console_.write(consoleType(level), line);
    if (!writesFile(way)) return;
    line.push_back('\n');
    writeToFile(line);
}

void LogWrite::writeToFile(std::string_view line) {
    std::lock_guard lock(locker);
    if (fileStream_ < 0) return;
    // Checked before writing, so the last line may carry a file past the limit; the next line
    // starts a new one.
    if (openFileLength() >= fileMaxSize) {
        close();
        fileNo_ += 1;
        create(curDay_, fileNo_);
        if (fileStream_ < 0) return;
    }
    if (int cause = engine::writeAll(fileStream_, line.data(), line.size())) {
        // A file that takes no more lines (disk full, removed device) is given up until the next
        // create: reporting every line would only fill the console.
        std::string message = "cannot write " + filePath_ + ": " + std::strerror(cause);
        // Closed before reporting: if the report comes back through the engine hook, it finds no
        // open file and cannot fail here again.
        close();
        reportFailure(message, kWriteSite);
    }
}

// The length of the file itself, not of what this writer put into it: the file is shared, and
// the lines other writers append count towards the limit as well. A seek to the end reads it for
// a fraction of the cost of a stat, and moves nothing that matters, as every write appends.
// A length that cannot be read does not stop the line.
int64_t LogWrite::openFileLength() const {
    off_t end = ::lseek(fileStream_, 0, SEEK_END);
    return end < 0 ? 0 : static_cast<int64_t>(end);
}

void LogWrite::create(const std::string& curDate, int no) {
    std::lock_guard lock(locker);
    // The old file goes first, so each early return below leaves the writer with no open file.
    close();
    curDay_ = curDate;
    fileNo_ = no;
    // A plain stat: a rotation, which comes here, should not allocate either.
    struct stat folder {};
    if (::stat(saveLogDir_.c_str(), &folder) != 0) {
        std::error_code ec;
        std::filesystem::create_directories(saveLogDir_, ec);
        if (ec) {
            reportFailure("cannot create the log folder " + saveLogDir_ + ": " + ec.message(), kCreateSite);
            return;
        }
    }
    std::string today = logDayText();
    // Numbering restarts at 1 on a new day. With day D and number 7 requested after midnight, the
    // file opened is number 1 of the day after D.
    if (today != curDay_) {
        curDay_ = today;
        fileNo_ = 1;
    }
    setFilePath();
    // Non-blocking only so that a FIFO in the way fails instead of hanging; files ignore it.
    int fd = ::open(filePath_.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        // errno is saved before building the message, which could change it.
        int cause = errno;
        reportFailure("cannot open the log file " + filePath_ + ": " + std::strerror(cause), kCreateSite);
        return;
    }
    struct stat info {};
    // Tests the descriptor and not the path, so the check applies to the very file that was
    // opened.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        reportFailure("the log file " + filePath_ + " is not a regular file", kCreateSite);
        return;
    }
    fileStream_ = fd;
}

void LogWrite::reportFailure(const std::string& message, const std::string& reason) {
    console_.error("message:" + message + ",reason:" + reason);
}

// May be called repeatedly; -1 marks the descriptor as gone, so it is not closed twice.
void LogWrite::close() {
    std::lock_guard lock(locker);
    if (fileStream_ >= 0) ::close(fileStream_);
    fileStream_ = -1;
}

// Raises fileNo_ to the highest number found for the day and returns it; a missing folder gives 1.
// Numbers are compared as integers, so 10 beats 9. A name counts when its stem has three parts
// with the date in the middle; prefix and extension are not checked.
int LogWrite::getMaxFileNo(const std::string& date) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(saveLogDir_, ec)) return 1;
    std::lock_guard lock(locker);
    for (fs::directory_iterator it(saveLogDir_, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        std::string name = it->path().filename().string();
        size_t dot = name.rfind('.');
        if (dot == std::string::npos) continue;
        auto parts = splitAt(std::string_view(name).substr(0, dot), '_');
        if (parts.size() != 3 || parts[1] != date) continue;
        if (auto number = decimalNumber(parts[2]); number && *number > fileNo_) fileNo_ = *number;
    }
    return fileNo_;
}

// Reuses the capacity of filePath_, so a rotation normally allocates nothing here.
void LogWrite::setFilePath() {
    char number[16];
    auto end = std::to_chars(number, number + sizeof number, fileNo_).ptr;
    filePath_.assign(saveLogDir_).append("log_").append(curDay_).append("_");
    filePath_.append(number, end).append(".log");
}

int LogWrite::fileNo() const {
    std::lock_guard lock(locker);
    return fileNo_;
}

std::string LogWrite::curDay() const {
    std::lock_guard lock(locker);
    return curDay_;
}

bool LogWrite::isFileOpen() const {
    std::lock_guard lock(locker);
    return fileStream_ >= 0;
}

// Returns a copy, since a rotation on another thread may rewrite filePath_. The path outlives the
// open file, hence the check for an open descriptor.
std::string LogWrite::currentFilePath() const {
    std::lock_guard lock(locker);
    return fileStream_ >= 0 ? filePath_ : std::string();
}

}  // namespace LuaFramework
