/*
 * Turns the command-line words into a filled PlayerOptions or a one-line error text. One pass
 * reads the arguments in turn and checks each value alone, stopping at the first bad one. The
 * checks that need several options together come after that pass, so they do not depend on the
 * order in which the options were given. Look-ups of files and folders use the error_code
 * overloads, which answer false on failure instead of throwing.
 */
#include "player/PlayerOptions.h"

#include <charconv>
#include <cstdlib>
#include <filesystem>

namespace player {

namespace {

// Accepts the text only if the whole of it is one decimal number: "12" passes, while "", "12a",
// "+5" and a number too large for int64_t fail. A minus sign is accepted, so the callers check the
// range themselves.
bool parseInt(const std::string& text, int64_t& out) {
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}

// Splits at the first 'x', so "1920x1080" gives 1920 and 1080. "1920", "x1080" and "1x2x3" fail,
// the last because "2x3" is not a number. w and h are written only on success.
bool parseSize(const std::string& text, int& w, int& h) {
    size_t x = text.find('x');
    if (x == std::string::npos) return false;
    int64_t a = 0, b = 0;
    if (!parseInt(text.substr(0, x), a) || !parseInt(text.substr(x + 1), b)) return false;
    constexpr int64_t kMax = 16384;
    // Checked in 64 bits before the casts, so both values fit an int. 1 and 16384 themselves are
    // accepted.
    if (a < 1 || b < 1 || a > kMax || b > kMax) return false;
    w = static_cast<int>(a);
    h = static_cast<int>(b);
    return true;
}

}  // namespace

std::string playerUsage() {
    return "usage: shellplayer --data DIR [--platform desktop|editor|macos-editor|android|ios]\n"
           "                   [--persistent DIR] [--size WxH] [--frames N] [--manual-clock]\n"
           "                   [--screenshot FILE] [--headless] [--scene NAME]\n"
           "                   [--capture-frame N FILE]\n"
           "                   [--dump-api FILE] [--test SCRIPT [--report FILE]]\n";
}

std::string defaultPersistentFolder() {
    // A variable set to an empty string counts as unset; otherwise the result would be
    // "/clientshell" at the root.
    if (const char* xdg = std::getenv("XDG_DATA_HOME"); xdg && *xdg) return std::string(xdg) + "/clientshell";
    if (const char* home = std::getenv("HOME"); home && *home)
        return std::string(home) + "/.local/share/clientshell";
    return (std::filesystem::temp_directory_path() / "clientshell").string();
}

std::variant<PlayerOptions, std::string> parsePlayerOptions(const std::vector<std::string>& args) {
    PlayerOptions o;
    for (size_t i = 0; i < args.size(); ++i) {
        // Bound before value() moves i, so a still names the option in the error texts after its
        // value has been read.
        const std::string& a = args[i];
        // Takes the next argument and moves i past it, so the loop does not read the value as an
        // option. The value is taken as it is, even if it begins with "--".
        auto value = [&](std::string& out) -> bool {
            if (i + 1 >= args.size()) return false;
            out = args[++i];
            return true;
        };
        std::string v;
        if (a == "--help" || a == "-h") {
            // Ends parsing at once: later arguments are not read and the checks after the loop do
            // not run.
            o.help = true;
            return o;
        } else if (a == "--manual-clock") {
            o.manualClock = true;
        } else if (a == "--headless") {
            o.headless = true;
        } else if (a == "--capture-frame") {
            std::string file;
            // The calls run left to right, so the first takes the frame number and the second the
            // file.
            if (!value(v) || !value(file)) return "--capture-frame needs a frame number and a file";
            int64_t n = 0;
            if (!parseInt(v, n) || n < 1)
                return "bad --capture-frame '" + v + "' (expected a frame number from 1)";
            o.captureFrame = n;
            o.captureFile = file;
        } else if (a == "--data" || a == "--platform" || a == "--persistent" || a == "--size" ||
                   a == "--frames" || a == "--screenshot" || a == "--scene" || a == "--dump-api" ||
                   a == "--test" || a == "--report") {
            if (!value(v)) return a + " needs a value";
            if (a == "--data") {
                o.dataFolder = v;
            } else if (a == "--platform") {
                auto kind = engine::parsePlatformKind(v);
                if (!kind)
                    return "unknown --platform '" + v + "' (desktop, editor, macos-editor, android, ios)";
                o.platform = *kind;
            } else if (a == "--persistent") {
                o.persistentFolder = v;
            } else if (a == "--size") {
                if (!parseSize(v, o.width, o.height))
                    return "bad --size '" + v + "' (expected WxH, e.g. 1920x1080)";
            } else if (a == "--frames") {
                int64_t n = 0;
                // Zero is accepted here, unlike for --capture-frame, which counts from 1.
                if (!parseInt(v, n) || n < 0) return "bad --frames '" + v + "' (expected a count of frames)";
                o.frames = n;
            } else if (a == "--scene") {
                o.scene = v;
            } else if (a == "--dump-api") {
                o.dumpApi = v;
            } else if (a == "--test") {
                o.testScript = v;
            } else if (a == "--report") {
                o.report = v;
            } else {
                // Only --screenshot is left of the names in the outer condition. A name added
                // there needs a branch of its own above, or its value lands here.
                o.screenshot = v;
            }
        } else {
            return "unknown argument '" + a + "'";
        }
    }
    // Checked after the loop so that --report may come before --test.
    if (!o.report.empty() && o.testScript.empty()) return "--report needs --test";
    if (!o.testScript.empty()) {
        std::error_code ec;
        if (!std::filesystem::is_regular_file(o.testScript, ec))
            return "test script '" + o.testScript + "' does not exist";
        // A game test runs the same everywhere: no window, and time that steps per frame.
        o.headless = true;
        o.manualClock = true;
    }
    // The API does not depend on a game: without --data there is nothing to check.
    if (!o.dumpApi.empty() && o.dataFolder.empty()) {
        // This early return skips the data checks, but the persistent folder still has to be
        // filled in.
        if (o.persistentFolder.empty()) o.persistentFolder = defaultPersistentFolder();
        return o;
    }
    if (o.dataFolder.empty()) return "--data is required";
    std::error_code ec;
    if (o.platform == engine::PlatformKind::Android) {
        // On Android the application data folder is the application package itself.
        if (!std::filesystem::is_regular_file(o.dataFolder, ec))
            return "data '" + o.dataFolder + "' is not an application package file (android needs the .apk)";
    } else if (!std::filesystem::is_directory(o.dataFolder, ec)) {
        return "data folder '" + o.dataFolder + "' does not exist";
    }
    if (o.persistentFolder.empty()) o.persistentFolder = defaultPersistentFolder();
    return o;
}

}  // namespace player
