#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/Engine.h"
#include "engine/script/Binding.h"

// A fresh engine (manual clock) and a fresh script state per test; the engine log is
// captured so tests can read what the layer logged.
class ScriptFixture : public ::testing::Test {
protected:
    ScriptFixture() : engine_(options()) {
        engine_.log().subscribe(
            [this](const std::string& message, const std::string& trace, engine::LogType) {
                logLines.push_back(message);
                traces.push_back(trace);
            });
        state.loader().addSearchPath(SHELL_SOURCE_DIR "/tests/engine/script/scripts");
    }

    static engine::EngineOptions options() { return engine::EngineOptions::manual(1); }

    // Runs a paired test script; its checks raise Lua errors, which fail the test.
    void runScript(const char* file) {
        try {
            state.doFile(file);
        } catch (const engine::script::ScriptError& e) {
            ADD_FAILURE() << e.what();
        }
    }

    engine::Engine engine_;
    engine::script::ScriptState state;
    std::vector<std::string> logLines;
    std::vector<std::string> traces;
};

// A folder of its own under the system temporary folder, removed afterwards.
class TempFolder {
public:
    TempFolder() {
        static std::atomic<int> counter{0};
        path_ = std::filesystem::temp_directory_path() /
                ("script_test_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(path_);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string() + "/"; }
    void write(const std::string& relative, const std::string& text) const {
        auto file = path_ / relative;
        std::filesystem::create_directories(file.parent_path());
        std::ofstream(file, std::ios::binary) << text;
    }

private:
    std::filesystem::path path_;
};
