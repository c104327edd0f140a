#include "tests/support/HeapSites.h"

#include <dlfcn.h>
#include <execinfo.h>
#include <link.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <stdexcept>
#include <tuple>
#include <unordered_map>

#include "bench/support/HeapCount.h"

namespace engine::test {

namespace {

// ---- recording, inside the allocator: fixed storage only ------------------------------

constexpr int kDepth = 48;
constexpr size_t kSlots = 4096;  // distinct stacks; a power of two

struct Stack {
    uint64_t count = 0;
    int depth = 0;
    std::array<void*, kDepth> frames{};
};

Stack gStacks[kSlots];
size_t gUsed = 0;
uint64_t gBlocks = 0;
uint64_t gUnrecorded = 0;

uint64_t hashFrames(void* const* frames, int depth) {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < depth; ++i) h = (h ^ reinterpret_cast<uintptr_t>(frames[i])) * 1099511628211ull;
    return h;
}

void record(void* caller) {
    ++gBlocks;
    void* raw[kDepth + 8];
    const int n = backtrace(raw, kDepth + 8);
    // The stack starts at the code that asked for the block; the allocator's own frames go.
    int first = 0;
    for (int i = 0; i < n; ++i) {
        if (raw[i] == caller) {
            first = i;
            break;
        }
    }
    const int depth = std::min(kDepth, n - first);
    void* const* frames = raw + first;
    // Stacks fill at most three quarters of the table, so a probe always ends.
    for (size_t i = hashFrames(frames, depth) & (kSlots - 1);; i = (i + 1) & (kSlots - 1)) {
        Stack& s = gStacks[i];
        if (s.count == 0) {
            if (gUsed * 4 >= kSlots * 3) {
                ++gUnrecorded;
                return;
            }
            ++gUsed;
            s.depth = depth;
            std::copy(frames, frames + depth, s.frames.begin());
            s.count = 1;
            return;
        }
        if (s.depth == depth && std::equal(frames, frames + depth, s.frames.begin())) {
            ++s.count;
            return;
        }
    }
}

// ---- naming, afterwards ---------------------------------------------------------------

// What a frame's shared object does for the allocation.
enum class ObjectKind {
    Program,  // the test program: our code, linked statically, with the C++ library's templates
    Runtime,  // the C and C++ runtimes: they allocate for their caller
    Helper,   // a library our code calls (FreeType, zlib, ...): its blocks are its caller's
    Foreign,  // the GL driver and the window system
};

bool startsWithAny(std::string_view s, std::initializer_list<std::string_view> prefixes) {
    return std::any_of(prefixes.begin(), prefixes.end(),
                       [s](std::string_view p) { return s.starts_with(p); });
}

ObjectKind objectKind(const char* path) {
    std::string_view name(path ? path : "");
    if (size_t slash = name.rfind('/'); slash != std::string_view::npos) name.remove_prefix(slash + 1);
    if (startsWithAny(name, {"libc.so", "libstdc++.so", "libgcc_s.so", "libm.so", "ld-linux", "libpthread"}))
        return ObjectKind::Runtime;
    if (startsWithAny(name, {"libGL", "libEGL", "libgallium", "libLLVM", "libglapi", "libX", "libxcb",
                             "libdrm", "libgbm", "libwayland", "libSDL2", "libvulkan", "libexpat", "libdbus",
                             "libudev", "libsystemd", "libasound", "libpulse"}) ||
        name.find("_dri.so") != std::string_view::npos)
        return ObjectKind::Foreign;
    return ObjectKind::Helper;
}

struct Program {
    std::string path;
    uintptr_t bias = 0;  // subtracted from an address to give addr2line's
};

Program program() {
    Program p;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* out) {
            static_cast<Program*>(out)->bias = info->dlpi_addr;
            return 1;  // the first entry is the program
        },
        &p);
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer);
    if (n <= 0) throw std::runtime_error("cannot find the test program's file");
    p.path.assign(buffer, static_cast<size_t>(n));
    return p;
}

// A function of the program, inlined ones included; innermost first at one address.
struct Frame {
    std::string function;
    std::string file;  // relative to the source folder when it is ours
    std::string line;
};

std::string withoutArguments(std::string name) {
    if (name.ends_with(" const")) name.resize(name.size() - 6);
    if (!name.ends_with(')')) return name;
    int depth = 0;
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == ')') ++depth;
        if (name[i] == '(' && --depth == 0) return name.substr(0, i);
    }
    return name;
}

constexpr std::string_view kSourceFolder = SHELL_SOURCE_DIR "/";

// "/src/engine/gfx/Font.cpp:240 (discriminator 2)" gives "engine/gfx/Font.cpp" and "240".
Frame frame(std::string function, std::string location) {
    if (size_t cut = location.find(" ("); cut != std::string::npos) location.resize(cut);
    std::string line;
    if (size_t colon = location.rfind(':'); colon != std::string::npos) {
        line = location.substr(colon + 1);
        location.resize(colon);
    }
    if (location.starts_with(kSourceFolder)) location.erase(0, kSourceFolder.size());
    return {withoutArguments(std::move(function)), std::move(location), std::move(line)};
}

// addr2line over every address at once: "0x…" starts an address, then pairs of lines.
std::unordered_map<uintptr_t, std::vector<Frame>> symbolise(const Program& p,
                                                            const std::vector<uintptr_t>& addresses) {
    std::unordered_map<uintptr_t, std::vector<Frame>> out;
    if (addresses.empty()) return out;
    std::string command = "addr2line -a -f -C -i -e '" + p.path + "'";
    char hex[32];
    for (uintptr_t a : addresses) {
        std::snprintf(hex, sizeof hex, " 0x%zx", static_cast<size_t>(a));
        command += hex;
    }
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe) throw std::runtime_error("cannot run addr2line");
    std::vector<std::string> lines;
    char buffer[8192];
    while (std::fgets(buffer, sizeof buffer, pipe)) {
        std::string line(buffer);
        while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
        lines.push_back(std::move(line));
    }
    if (pclose(pipe) != 0) throw std::runtime_error("addr2line failed: " + command.substr(0, 200));
    std::vector<Frame>* current = nullptr;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].starts_with("0x")) {
            current = &out[static_cast<uintptr_t>(std::stoull(lines[i], nullptr, 16))];
        } else if (current && i + 1 < lines.size()) {
            current->push_back(frame(lines[i], lines[i + 1]));
            ++i;
        }
    }
    return out;
}

// What a function of the program does for the allocation, by the file it comes from: the
// C++ library's and other libraries' headers work for their caller, as do the allocator hooks;
// the Lua runtime (linked in, built elsewhere) allocates the game's heap.
enum class FrameKind { Skip, Lua, Ours };

FrameKind frameKind(const Frame& f) {
    if (f.file.starts_with("bench/support/") || f.file.starts_with("tests/support/HeapSites"))
        return FrameKind::Skip;
    if (!f.file.starts_with("/") && f.file != "??") return FrameKind::Ours;
    if (startsWithAny(f.function, {"lj_", "lua_", "luaL_", "luaopen_", "luaJIT_"})) return FrameKind::Lua;
    return FrameKind::Skip;
}

struct Verdict {
    enum { Ours, Foreign, Unplaced } kind = Unplaced;
    const Frame* site = nullptr;
    std::vector<std::string> callers;
};

constexpr size_t kCallers = 3;

Verdict judge(const Stack& s, const std::unordered_map<uintptr_t, ObjectKind>& kinds, const Program& p,
              const std::unordered_map<uintptr_t, std::vector<Frame>>& names) {
    Verdict v;
    for (int i = 0; i < s.depth; ++i) {
        const auto address = reinterpret_cast<uintptr_t>(s.frames[i]);
        const ObjectKind kind = kinds.at(address);
        if (kind == ObjectKind::Foreign && !v.site) {
            v.kind = Verdict::Foreign;
            return v;
        }
        if (kind != ObjectKind::Program) continue;
        auto found = names.find(address - 1 - p.bias);
        if (found == names.end()) continue;
        for (const Frame& f : found->second) {
            const FrameKind fk = frameKind(f);
            if (fk == FrameKind::Skip) continue;
            if (!v.site) {
                if (fk == FrameKind::Lua) {
                    v.kind = Verdict::Foreign;
                    return v;
                }
                v.kind = Verdict::Ours;
                v.site = &f;
            } else if (f.function != v.site->function &&
                       (v.callers.empty() || v.callers.back() != f.function)) {
                v.callers.push_back(f.function);
                if (v.callers.size() == kCallers) return v;
            }
        }
    }
    return v;
}

}  // namespace

bool HeapSites::available() {
    return heapcount::seesMalloc();
}

void HeapSites::start() {
    for (Stack& s : gStacks) s = Stack{};
    gUsed = 0;
    gBlocks = 0;
    gUnrecorded = 0;
    // The unwinder loads its library on first use: before watching, not inside malloc.
    void* warm[4];
    backtrace(warm, 4);
    heapcount::watchThisThread(&record);
}

void HeapSites::stop() {
    heapcount::watchThisThread(nullptr);
}

HeapReport HeapSites::report() {
    const Program p = program();
    std::unordered_map<uintptr_t, ObjectKind> kinds;
    std::vector<uintptr_t> programAddresses;
    Dl_info self{};
    dladdr(reinterpret_cast<void*>(&HeapSites::report), &self);
    for (const Stack& s : gStacks) {
        for (int i = 0; i < s.depth && s.count; ++i) {
            const auto address = reinterpret_cast<uintptr_t>(s.frames[i]);
            if (kinds.count(address)) continue;
            Dl_info info{};
            ObjectKind kind = ObjectKind::Helper;  // code outside any object (a JIT's) passes the block on
            if (dladdr(s.frames[i], &info) != 0) {
                kind = info.dli_fbase == self.dli_fbase ? ObjectKind::Program : objectKind(info.dli_fname);
            }
            kinds.emplace(address, kind);
            // A return address is one past its call: the call's own line is one byte before.
            if (kind == ObjectKind::Program) programAddresses.push_back(address - 1 - p.bias);
        }
    }
    const auto names = symbolise(p, programAddresses);

    HeapReport r;
    r.blocks = gBlocks;
    r.unrecorded = gUnrecorded;
    std::map<std::tuple<std::string, std::string, std::string>, uint64_t> bySite;
    for (const Stack& s : gStacks) {
        if (!s.count) continue;
        const Verdict v = judge(s, kinds, p, names);
        if (v.kind == Verdict::Foreign) {
            r.foreign += s.count;
        } else if (v.kind == Verdict::Unplaced) {
            r.unplaced += s.count;
        } else {
            std::string callers;
            for (const std::string& c : v.callers) callers += " <- " + c;
            bySite[{v.site->function, v.site->file + ":" + v.site->line, callers}] += s.count;
            r.ours += s.count;
        }
    }
    for (const auto& [key, blocks] : bySite) {
        r.sites.push_back({std::get<0>(key), std::get<1>(key), std::get<2>(key), blocks});
    }
    std::stable_sort(r.sites.begin(), r.sites.end(),
                     [](const HeapSite& a, const HeapSite& b) { return a.blocks > b.blocks; });
    return r;
}

std::string HeapReport::describe(const std::vector<HeapSite>& sites) {
    std::string text;
    for (const HeapSite& s : sites) {
        text += "  " + std::to_string(s.blocks) + "  " + s.function + "  " + s.location + s.callers + "\n";
    }
    return text;
}

}  // namespace engine::test
