#pragma once

#include <string>
#include <string_view>

// The folder an archive is unpacked into. Below it no symbolic link is ever followed: every
// folder of an entry's path is opened with O_NOFOLLOW from the one above it, missing ones are
// made in place, and a link anywhere in the path (or at the file's own place) fails the entry
// instead of being written through. The folder itself is the client's choice and may be reached
// through links; it is made with its parents when the first entry needs it.
class ExtractionFolder {
public:
    // `prefix` is joined to entry names by plain concatenation: its part up to the last "/" is
    // the folder, the rest begins every entry's name.
    explicit ExtractionFolder(std::string prefix);
    ~ExtractionFolder();
    ExtractionFolder(const ExtractionFolder&) = delete;
    ExtractionFolder& operator=(const ExtractionFolder&) = delete;

    // Makes the folders of `name` up to its last "/". Throws std::runtime_error.
    void makeFolders(std::string_view name);

    // A file being written; it belongs to the folder that created it and must be closed or
    // discarded before the folder is asked for another entry.
    class File {
    public:
        File(int folder, std::string leaf, std::string path, int fd);
        ~File();
        File(const File&) = delete;
        File& operator=(const File&) = delete;

        void write(const unsigned char* data, size_t size);
        void close();
        // Closes and removes the file: nothing half-written stays behind.
        void discard() noexcept;

    private:
        int folder_;
        std::string leaf_;
        std::string path_;
        int fd_;
    };

    // Creates `name`, or empties the file there, after making its folders. Throws std::runtime_error.
    File createFile(std::string_view name);

private:
    // The open folder holding `name`'s last component, made as needed.
    int folderOf(const std::string& relative);
    int root();

    std::string prefix_;
    std::string rootPath_;  // with its trailing "/"
    std::string tail_;      // what the prefix adds in front of every name
    int root_ = -1;
    // The folder of the last entry: the entries of one folder usually follow each other.
    std::string lastFolder_;
    int lastFolderFd_ = -1;
};
