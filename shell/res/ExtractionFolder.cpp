/*
 * Writes archive entries below a root folder by working relative to open folder descriptors
 * instead of re-resolving whole paths. An entry name gets the prefix's tail in front, folderOf
 * walks its folders one component at a time from root(), and createFile opens the last component
 * in the folder that walk returns. The root and the most recently used folder stay open between
 * entries, and a File borrows its folder's descriptor from there. Failures are thrown as
 * std::runtime_error with the path in the text.
 */
#include "shell/res/ExtractionFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "engine/core/SystemIo.h"

namespace {

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

bool isLink(int folder, const std::string& name) {
    struct stat info {};
    return ::fstatat(folder, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(info.st_mode);
}

constexpr int folderFlags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

}  // namespace

// With prefix "out/pack_", rootPath_ is "out/" and tail_ is "pack_", so entry "a/b.txt" becomes
// "pack_a/b.txt" below "out/". Without a slash rootPath_ stays empty and root() opens ".".
ExtractionFolder::ExtractionFolder(std::string prefix) : prefix_(std::move(prefix)) {
    size_t slash = prefix_.rfind('/');
    rootPath_ = slash == std::string::npos ? std::string() : prefix_.substr(0, slash + 1);
    tail_ = prefix_.substr(rootPath_.size());
}

ExtractionFolder::~ExtractionFolder() {
    if (lastFolderFd_ >= 0 && lastFolderFd_ != root_) ::close(lastFolderFd_);
    if (root_ >= 0) ::close(root_);
}

int ExtractionFolder::root() {
    if (root_ >= 0) return root_;
    const std::string path = rootPath_.empty() ? std::string(".") : rootPath_;
    root_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ >= 0) return root_;
    // The search starts at index 1 so that a leading "/" is not taken for an empty folder name:
    // "/data/out/" makes "/data", then "/data/out".
    for (size_t slash = rootPath_.find('/', 1); slash != std::string::npos;
         slash = rootPath_.find('/', slash + 1)) {
        std::string folder = rootPath_.substr(0, slash);
        if (::mkdir(folder.c_str(), 0755) == 0) continue;
        // Saved at once, because the stat below may overwrite errno. An existing folder, even one
        // reached through a link, is accepted.
        int code = errno;
        struct stat info {};
        if (code != EEXIST || ::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
            fail("cannot create folder " + folder + ": " +
                 engine::systemMessage(code == EEXIST ? ENOTDIR : code));
    }
    root_ = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root_ < 0) fail("cannot open folder " + path + ": " + engine::systemMessage(errno));
    return root_;
}

int ExtractionFolder::folderOf(const std::string& relative) {
    size_t last = relative.rfind('/');
    if (last == std::string::npos) return root();
    std::string_view wanted(relative.data(), last);
    // Valid only while lastFolder_ and lastFolderFd_ change together, as they do at the end of the
    // walk.
    if (lastFolderFd_ >= 0 && wanted == lastFolder_) return lastFolderFd_;
    int current = root();
    // root_ belongs to the object and must survive the walk; only the descriptors opened on the
    // way are closed.
    auto release = [&](int fd) {
        if (fd != root_) ::close(fd);
    };
    for (size_t start = 0; start < last;) {
        size_t end = relative.find('/', start);
        std::string name = relative.substr(start, end - start);
        std::string shown = rootPath_ + relative.substr(0, end);
        start = end + 1;
        // Doubled slashes give empty components, so "a//b/c" walks a, then b.
        if (name.empty()) continue;
        int next = ::openat(current, name.c_str(), folderFlags);
        if (next < 0 && errno == ENOENT) {
            // EEXIST is no failure here: something else may have made the name meanwhile, and the
            // second open decides whether it is a usable folder.
            if (::mkdirat(current, name.c_str(), 0755) != 0 && errno != EEXIST) {
                int code = errno;
                release(current);
                fail("cannot create folder " + shown + ": " + engine::systemMessage(code));
            }
            next = ::openat(current, name.c_str(), folderFlags);
        }
        if (next < 0) {
            int code = errno;
            bool link = isLink(current, name);
            release(current);
            if (link)
                fail("cannot create folder " + shown + ": it is a symbolic link, never written through");
            fail("cannot create folder " + shown + ": " +
                 engine::systemMessage(code == ELOOP ? ENOTDIR : code));
        }
        release(current);
        current = next;
    }
    // The previous folder is let go only after the whole walk succeeded, so a failed entry leaves
    // the cached pair intact.
    if (lastFolderFd_ >= 0) release(lastFolderFd_);
    lastFolderFd_ = current;
    lastFolder_ = wanted;
    return current;
}

void ExtractionFolder::makeFolders(std::string_view name) {
    folderOf(tail_ + std::string(name));
}

ExtractionFolder::File ExtractionFolder::createFile(std::string_view name) {
    std::string relative = tail_ + std::string(name);
    int folder = folderOf(relative);
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, which takes the whole name.
    std::string leaf = relative.substr(relative.rfind('/') + 1);
    std::string path = prefix_ + std::string(name);
    int fd = ::openat(folder, leaf.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
        int code = errno;
        if (isLink(folder, leaf))
            fail("cannot create " + path + ": it is a symbolic link, never written through");
        fail("cannot create " + path + ": " + engine::systemMessage(code));
    }
    return File(folder, std::move(leaf), std::move(path), fd);
}

ExtractionFolder::File::File(int folder, std::string leaf, std::string path, int fd)
    : folder_(folder), leaf_(std::move(leaf)), path_(std::move(path)), fd_(fd) {}

ExtractionFolder::File::~File() {
    if (fd_ >= 0) ::close(fd_);
}

void ExtractionFolder::File::write(const unsigned char* data, size_t size) {
    if (int cause = engine::writeAll(fd_, data, size))
        fail("cannot write " + path_ + ": " + engine::systemMessage(cause));
}

void ExtractionFolder::File::close() {
    int fd = fd_;
    // Cleared before the result is checked, so that the destructor does not close the same number
    // again when this throws.
    fd_ = -1;
    if (::close(fd) != 0) fail("cannot write " + path_ + ": " + engine::systemMessage(errno));
}

// Works after close() too, since the removal goes by name. It needs folder_ still open, which a
// walk to another folder would end.
void ExtractionFolder::File::discard() noexcept {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    ::unlinkat(folder_, leaf_.c_str(), 0);
}
