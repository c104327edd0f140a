/*
 * Parses the command line and then does one of three things: print the usage, dump the API or run
 * the player. Options that do not parse end the program with exit code 1.
 */
#include <cstdio>
#include <string>
#include <vector>

#include "player/ApiDump.h"
#include "player/Player.h"
#include "player/PlayerOptions.h"

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    auto parsed = player::parsePlayerOptions(args);
    if (auto* error = std::get_if<std::string>(&parsed)) {
        std::fprintf(stderr, "shellplayer: %s\n", error->c_str());
        return 1;
    }
    auto& options = std::get<player::PlayerOptions>(parsed);
    if (options.help) {
        std::fputs(player::playerUsage().c_str(), stdout);
        return 0;
    }
    if (!options.dumpApi.empty()) return player::dumpApi(options);
    return player::Player(std::move(options)).run();
}
