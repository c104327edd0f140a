#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace engine::test {

// One place in our code that asked for heap blocks while recording.
struct HeapSite {
    std::string function;  // the first function of ours on the stack, arguments left out
    std::string location;  // its file (from the source folder) and line: "engine/gfx/Font.cpp:240"
    std::string callers;   // the next few functions of ours, innermost first
    uint64_t blocks = 0;
};

// The blocks of one recording, by who asked for them. A block is ours when the first frame
// of its stack outside the C and C++ runtimes, the libraries that work for their caller and
// the libraries' headers (the C++ library's templates) comes from a source file of the
// project; it is foreign when that frame lies in the GL driver, the window system or the Lua
// runtime (the game's own heap).
struct HeapReport {
    uint64_t blocks = 0;          // every block seen
    uint64_t ours = 0;            // the sum of `sites`
    uint64_t foreign = 0;         // the driver's, the window system's, Lua's
    uint64_t unplaced = 0;        // stacks that end before any of those (unwinding stopped)
    uint64_t unrecorded = 0;      // blocks whose stacks did not fit the recorder
    std::vector<HeapSite> sites;  // most blocks first

    // One line per site: "  12  engine::Font::layout  engine/gfx/Font.cpp:240 <- caller <- caller".
    static std::string describe(const std::vector<HeapSite>& sites);
};

// Records the call stack of every heap block the calling thread makes between start() and
// stop(), in fixed storage (the recorder runs inside the allocator), and names the stacks
// afterwards with addr2line. Needs bench/support/HeapCount's allocator hooks, which
// sanitizer builds do not have.
class HeapSites {
public:
    static bool available();
    static void start();
    static void stop();
    // What was recorded since the last start(); call after stop().
    static HeapReport report();
};

}  // namespace engine::test
