// The desktop console on whatever terminal this process runs on, driven by the test through
// commands on fd 3, one answer line each on fd 4:
//
//   frames N            runs N frames
//   until-text TEXT     runs frames until the typed line reads TEXT (at most 10 s)
//   until open|closed   runs frames until the console is open or closed (at most 10 s)
//   log TYPE TEXT       logs TEXT as log, warning, error, exception or assert
//   show 0|1            SetIshowWindow
//   key tab|backquote   the window's keyboard: the key goes down and up before the next frame
//   state               "open TEXT" with the typed line, or "closed"
//   quit                ends the engine and the process
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string>
#include <thread>

#include "engine/core/Engine.h"
#include "engine/core/GameObject.h"
#include "shell/log/WinConsole.h"

namespace {

ConsoleSwitch* switchOf(engine::GameObject* object) {
    return object->getComponent<WinConsole>()->_consoleSwitch.get();
}

std::string state(ConsoleSwitch& console) {
    return console.input ? "open " + console.input->text() : std::string("closed");
}

template <class Done>
std::string runUntil(engine::Engine& engine, Done done) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return "timeout";
        engine.step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return "ok";
}

engine::LogType logType(const std::string& name) {
    if (name == "warning") return engine::LogType::Warning;
    if (name == "error") return engine::LogType::Error;
    if (name == "exception") return engine::LogType::Exception;
    if (name == "assert") return engine::LogType::Assert;
    return engine::LogType::Log;
}

}  // namespace

int main() {
    engine::Engine engine(engine::EngineOptions::manual());
    engine::GameObject* object = engine::GameObject::create("Console");
    object->addComponent<WinConsole>();
    ConsoleSwitch& console = *switchOf(object);

    FILE* commands = fdopen(3, "r");
    FILE* answers = fdopen(4, "w");
    if (!commands || !answers) return 2;
    char buffer[4096];
    while (std::fgets(buffer, sizeof buffer, commands)) {
        std::string line(buffer);
        if (!line.empty() && line.back() == '\n') line.pop_back();
        std::istringstream words(line);
        std::string verb, rest;
        words >> verb;
        std::getline(words >> std::ws, rest);
        std::string answer = "ok";
        if (verb == "frames") {
            for (int i = std::stoi(rest); i > 0; --i) engine.step();
        } else if (verb == "until-text") {
            answer = runUntil(engine, [&] { return console.input && console.input->text() == rest; });
        } else if (verb == "until") {
            const bool open = rest == "open";
            answer = runUntil(engine, [&] { return static_cast<bool>(console.input) == open; });
        } else if (verb == "log") {
            const std::size_t space = rest.find(' ');
            engine.log().write(logType(rest.substr(0, space)),
                               space == std::string::npos ? "" : rest.substr(space + 1));
        } else if (verb == "show") {
            ConsoleSwitch::SetIshowWindow(rest == "1");
        } else if (verb == "key") {
            const engine::KeyCode key = rest == "tab" ? engine::KeyCode::Tab : engine::KeyCode::BackQuote;
            engine.input().pressKey(key);
            engine.input().releaseKey(key);
        } else if (verb == "state") {
            answer = state(console);
        } else if (verb == "quit") {
            std::fputs("ok\n", answers);
            std::fflush(answers);
            break;
        } else {
            answer = "unknown command " + verb;
        }
        std::fputs((answer + "\n").c_str(), answers);
        std::fflush(answers);
    }
    engine.shutdown();
    return 0;
}
