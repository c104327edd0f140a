#pragma once

#include <string>
#include <vector>

namespace player {

// The checks of one game test run, in the order they were made.
struct TestCheck {
    std::string name;
    bool passed = true;
    std::string message;  // why it failed; empty when it passed
    double seconds = 0;   // game time spent before the check, since the previous one
};

struct TestRun {
    std::string suite;  // the test script's file name
    std::vector<TestCheck> checks;
    double seconds = 0;

    int failures() const;
    bool passed() const { return failures() == 0; }
};

// JUnit XML as CI systems read it: one testsuite, one testcase per check, a failure
// element with the check's message for each failed one.
std::string junitXml(const TestRun& run);

// Writes the report; false when the file cannot be written.
bool writeJunitXml(const TestRun& run, const std::string& path);

}  // namespace player
