// shellapi DUMP.json --annotations DIR [--markdown FILE] [--stamp FILE]
// Files are written only when their text changed, so that editors and the build see
// no change when the API has none.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/shellapi/ApiFiles.h"

namespace {

// Turns a JSON API dump into editor annotations, a markdown page or both, depending on the options
// given. main parses the dump once and hands it to the generators, which return whole texts in
// memory; writeIfChanged then compares each text with the disk through readAll. Stale annotation
// files go before new ones are written, and the stamp comes last, so an exception on the way
// leaves it untouched.
std::string readAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read '" + path + "'");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reading and writing are both binary, so the comparison is byte for byte with no newline
// conversion. A file that exists but cannot be opened for reading throws instead of being
// overwritten.
void writeIfChanged(const std::filesystem::path& path, const std::string& text) {
    std::error_code ec;
    if (std::filesystem::exists(path, ec) && readAll(path.string()) == text) return;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    // A file that did not open, for instance because its folder could not be made, leaves the
    // stream failed, so this one test reports that as well as failed writes.
    if (!out.flush()) throw std::runtime_error("cannot write '" + path.string() + "'");
}

int usage() {
    std::fputs("usage: shellapi DUMP.json --annotations DIR [--markdown FILE] [--stamp FILE]\n", stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    std::string dumpPath, annotations, markdown, stamp;
    for (size_t i = 0; i < args.size(); ++i) {
        // Steps i onto the option's value, so the loop does not take that value for another
        // argument. False means the option came last.
        auto value = [&](std::string& out) {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        if (args[i] == "--annotations") {
            if (!value(annotations)) return usage();
        } else if (args[i] == "--markdown") {
            if (!value(markdown)) return usage();
        } else if (args[i] == "--stamp") {
            if (!value(stamp)) return usage();
        } else if (dumpPath.empty() && args[i].rfind("--", 0) != 0) {
            dumpPath = args[i];
        } else {
            return usage();
        }
    }
    if (dumpPath.empty() || (annotations.empty() && markdown.empty())) return usage();
    try {
        const nlohmann::json dump = nlohmann::json::parse(readAll(dumpPath));
        if (!annotations.empty()) {
            // Built in full before the folder is touched: a dump that is refused throws here,
            // while the old files are still in place.
            auto files = shellapi::annotationFiles(dump);
            // Files of tables that are gone go too; nothing else lives in this folder.
            std::error_code ec;
            if (std::filesystem::is_directory(annotations, ec)) {
                for (const auto& entry : std::filesystem::directory_iterator(annotations)) {
                    const auto name = entry.path().filename().string();
                    if (entry.path().extension() == ".lua" && !files.count(name))
                        std::filesystem::remove(entry.path());
                }
            }
            for (const auto& [name, text] : files)
                writeIfChanged(std::filesystem::path(annotations) / name, text);
        }
        if (!markdown.empty()) writeIfChanged(markdown, shellapi::markdownPage(dump));
        if (!stamp.empty()) {
            // Rewritten on each successful run, even when no output changed.
            std::ofstream(stamp, std::ios::trunc) << dumpPath << "\n";
        }
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "shellapi: %s\n", e.what());
        return 1;
    }
}
