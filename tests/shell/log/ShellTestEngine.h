/*
 * Builds an engine over a throwaway folder pair and records what its console receives, so that log
 * tests can compare files and console. TempFolder makes the paths, engineOptions turns them into
 * settings with a manual clock, and ShellEngineTest holds folder, engine and recorder in that
 * order. Teardown goes the other way, since the recorder keeps a reference to the engine's log.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "shell/log/GameLog.h"

namespace shelltest {

// A fresh folder per test holding data/ (with StreamingAssets/) and save/, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string leaf = std::string("shell_") + (info ? info->test_suite_name() : "x") + "_" +
                           (info ? info->name() : "y") + "_" + std::to_string(::getpid());
        // Names of parameterised tests contain slashes, which would make nested folders: "A/B"
        // becomes "A_B".
        for (char& c : leaf) {
            if (c == '/') c = '_';
        }
        root_ = (std::filesystem::temp_directory_path() / leaf).string();
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(data() + "/StreamingAssets");
        std::filesystem::create_directories(save());
    }
    ~TempFolder() {
        std::error_code ignored;
        // Owner rights come back on the root alone, so a test that restricts a subfolder restores
        // it itself. The error_code forms keep a failed cleanup from throwing out of the
        // destructor.
        std::filesystem::permissions(root_, std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(root_, ignored);
    }
    const std::string& root() const { return root_; }
    std::string data() const { return root_ + "/data"; }
    std::string save() const { return root_ + "/save"; }

private:
    std::string root_;
};

// A file that can't be opened reads as empty text, so a missing log looks like one without lines.
inline std::string readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

inline void writeText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // The temporary stream closes at the end of the statement, so the new size is on disk on
    // return. Earlier content is replaced.
    std::ofstream(path, std::ios::binary) << text;
}

// What reached the engine console, from any thread.
class ConsoleRecord {
public:
    struct Entry {
        engine::LogType type;
        std::string message;
    };
    explicit ConsoleRecord(engine::Log& log) : log_(log) {
        // The callback captures this and can run on the logging thread, hence the lock around the
        // list.
        id_ = log.subscribeThreaded(
            [this](const std::string& message, const std::string&, engine::LogType type) {
                std::lock_guard lock(mutex_);
                entries_.push_back({type, message});
            });
    }
    ~ConsoleRecord() { log_.unsubscribe(id_); }
    std::vector<Entry> entries() const {
        std::lock_guard lock(mutex_);
        return entries_;
    }
    void clear() {
        std::lock_guard lock(mutex_);
        entries_.clear();
    }

private:
    engine::Log& log_;
    int id_ = 0;
    mutable std::mutex mutex_;
    std::vector<Entry> entries_;
};

inline engine::EngineOptions engineOptions(const TempFolder& folder, engine::PlatformKind platform) {
    engine::EngineOptions o;
    o.platform = platform;
    o.manualClock = true;
    o.logToStderr = false;
    o.workerThreads = 1;
    o.dataFolder = folder.data();
    o.persistentFolder = folder.save();
    return o;
}

// An engine on a temporary folder with its console recorded. The process-wide game log is
// dropped before the engine goes.
class ShellEngineTest : public ::testing::Test {
protected:
    // The initialisers rely on the declaration order below: folder must exist before the engine
    // takes its paths, and engine_ before the recorder subscribes.
    explicit ShellEngineTest(engine::PlatformKind platform = engine::PlatformKind::Android)
        : engine_(std::make_unique<engine::Engine>(engineOptions(folder, platform))),
          console(std::make_unique<ConsoleRecord>(engine_->log())) {}
    ~ShellEngineTest() override {
        LuaFramework::GameLog::ResetInstance();
        console.reset();
        engine_.reset();
    }

    engine::Engine& engine() { return *engine_; }
    // For a test that makes engines of its own.
    void dropEngine() {
        LuaFramework::GameLog::ResetInstance();
        console.reset();
        engine_.reset();
    }

    TempFolder folder;
    std::unique_ptr<engine::Engine> engine_;
    std::unique_ptr<ConsoleRecord> console;
};

}  // namespace shelltest
