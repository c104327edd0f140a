#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/Engine.h"
#include "shell/res/BytesUnzip.h"
#include "tests/engine/assets/TempDir.h"
#include "tests/engine/net/TestPackage.h"

namespace restest {

using engine::test::ZipEntry;

// A real archive's bytes, written by libzip; names ending in "/" in `folders` are folder entries.
inline BytesUnzip::Bytes zipBytes(const testutil::TempDir& dir, const std::vector<ZipEntry>& entries,
                                  const std::vector<std::string>& folders = {}) {
    std::string path = dir.file("archive.zip");
    engine::test::writeZip(path, entries, folders);
    auto bytes = std::make_shared<std::vector<uint8_t>>(testutil::readFile(path));
    std::filesystem::remove(path);
    return bytes;
}

// Waits for the job to leave Running; a job that never does fails the test instead of hanging it.
inline int finish(const BytesUnzip& job) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (job.unzipState() == BytesUnzip::Running) {
        if (std::chrono::steady_clock::now() > deadline) {
            ADD_FAILURE() << "unpacking did not finish";
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return job.unzipState();
}

inline std::string textOf(const std::string& path) {
    auto bytes = testutil::readFile(path);
    return {bytes.begin(), bytes.end()};
}

// An engine whose worker pool runs the jobs, current for the test.
struct UnzipEngine {
    engine::Engine engine{engine::EngineOptions::manual(4)};
    engine::Engine::Scope scope{engine};
};

}  // namespace restest
