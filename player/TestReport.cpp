/*
 * Builds a test run's report as one XML string in memory, then writes it out in a single pass.
 * junitXml puts names and messages through escaped and times through seconds, so raw test text
 * cannot break the markup. writeJunitXml creates the target folder first, since opening a stream
 * does not create one. Nothing is shared between calls.
 */
#include "player/TestReport.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace player {

namespace {

// Taking bytes as unsigned char matters: as signed values, the bytes of UTF-8 text from 0x80 up
// could be negative, fall below 0x20 and turn into question marks.
std::string escaped(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (unsigned char c : text) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            case '\'':
                out += "&apos;";
                break;
            case '\n':
                // Line breaks and tabs become character references because an XML parser turns raw
                // ones inside an attribute into spaces.
                out += "&#10;";
                break;
            case '\t':
                out += "&#9;";
                break;
            case '\r':
                out += "&#13;";
                break;
            default:
                // Other control characters are not allowed in XML 1.0 at all.
                if (c < 0x20) {
                    out += '?';
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out;
}

// Three decimals, so 1.5 gives "1.500"; snprintf cuts off a number too long for the buffer rather
// than overrunning it.
std::string seconds(double s) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3f", s);
    return text;
}

}  // namespace

// Counted afresh on each call; a run without checks has 0 failures and so counts as passed.
int TestRun::failures() const {
    int n = 0;
    for (const TestCheck& c : checks) n += c.passed ? 0 : 1;
    return n;
}

std::string junitXml(const TestRun& run) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    xml += "<testsuite name=\"" + escaped(run.suite) + "\" tests=\"" + std::to_string(run.checks.size()) +
           "\" failures=\"" + std::to_string(run.failures()) + "\" errors=\"0\" time=\"" +
           seconds(run.seconds) + "\">\n";
    for (const TestCheck& c : run.checks) {
        xml += "  <testcase classname=\"" + escaped(run.suite) + "\" name=\"" + escaped(c.name) +
               "\" time=\"" + seconds(c.seconds) + "\"";
        if (c.passed) {
            xml += "/>\n";
        } else {
            xml += ">\n    <failure message=\"" + escaped(c.message) + "\">" + escaped(c.message) +
                   "</failure>\n  </testcase>\n";
        }
    }
    xml += "</testsuite>\n";
    return xml;
}

bool writeJunitXml(const TestRun& run, const std::string& path) {
    std::error_code ec;
    // Made absolute so that a bare file name also has a parent folder. An error here or in
    // creating the folder is not returned at once; it shows when the file fails to open.
    const auto folder = std::filesystem::absolute(path, ec).parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << junitXml(run);
    // Flushed before the result is taken, because buffered text may only meet a write error at
    // this point. A stream that never opened also gives false.
    return static_cast<bool>(out.flush());
}

}  // namespace player
