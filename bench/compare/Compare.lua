-- What the comparison games of both hosts share: the clocks, read the same way on both,
-- and the workloads' data (pixels, positions, text), so that both draw the same frames.
-- Clocks:
-- wall time on the monotonic clock (through the FFI, both hosts run LuaJIT; os.clock
-- otherwise) and the CPU time of the calling thread (the main thread: the renderers'
-- own threads are left out), from /proc.
local Compare = {}

local ok, ffi = pcall(require, "ffi")
if ok then
    pcall(ffi.cdef, [[
        typedef struct { long sec; long nsec; } CompareTimespec;
        int clock_gettime(int clock, CompareTimespec* out);
    ]])
    local spec = ffi.new("CompareTimespec")
    local monotonic = 1
    function Compare.now()
        ffi.C.clock_gettime(monotonic, spec)
        return tonumber(spec.sec) + tonumber(spec.nsec) * 1e-9
    end
else
    Compare.now = os.clock
end

local function readFile(path)
    local file = io.open(path, "r")
    if not file then return nil end
    local text = file:read("*a")
    file:close()
    return text
end

-- Seconds this thread has run: schedstat's first field is nanoseconds on the CPU; stat's
-- user and system times (fields 14 and 15) count clock ticks, taken as 1/100 s.
function Compare.threadCpu()
    local sched = readFile("/proc/thread-self/schedstat")
    local ns = sched and tonumber(sched:match("^(%d+)"))
    if ns and ns > 0 then return ns * 1e-9 end
    local stat = readFile("/proc/thread-self/stat")
    if not stat then return os.clock() end
    local fields = {}
    for field in stat:match("%) (.*)"):gmatch("%S+") do fields[#fields + 1] = field end
    return (tonumber(fields[12]) + tonumber(fields[13])) / 100
end

-- The process's peak resident memory so far, in KiB.
function Compare.peakKib()
    local status = readFile("/proc/self/status") or ""
    return tonumber(status:match("VmHWM:%s*(%d+)")) or -1
end

-- The settings the comparison script passes, in both hosts through the environment.
function Compare.settings()
    return {
        workload = os.getenv("COMPARE_WORKLOAD") or "empty",
        warmup = tonumber(os.getenv("COMPARE_WARMUP")) or 30,
        frames = tonumber(os.getenv("COMPARE_FRAMES")) or 200,
        width = tonumber(os.getenv("COMPARE_WIDTH")) or 1280,
        height = tonumber(os.getenv("COMPARE_HEIGHT")) or 720,
    }
end

-- Counts frames: the first frame is reported at once (boot), then `warmup` frames pass
-- unmeasured, then `frames` frames are timed. Returns true once the timed frames are done
-- and the result line has been printed.
function Compare.frameCounter(settings, label)
    local counter = { seen = 0 }
    function counter.tick()
        counter.seen = counter.seen + 1
        if counter.seen == 1 then
            print(string.format("compare: first_frame=%.6f", Compare.now()))
            io.stdout:flush()
        end
        if counter.seen == settings.warmup + 1 then
            counter.wall, counter.cpu = Compare.now(), Compare.threadCpu()
        elseif counter.seen == settings.warmup + 1 + settings.frames then
            local wall = Compare.now() - counter.wall
            local cpu = Compare.threadCpu() - counter.cpu
            print(string.format("compare: workload=%s draws=%s frames=%d wall_ms=%.4f cpu_ms=%.4f peak_kib=%d",
                settings.workload, label or "-", settings.frames, wall * 1000 / settings.frames,
                cpu * 1000 / settings.frames, Compare.peakKib()))
            io.stdout:flush()
            return true
        end
        return false
    end
    return counter
end

-- Times `run(n)` (n calls of one kind) a few times after a warm-up that lets traces form;
-- prints the best time per call, in nanoseconds of the thread's CPU time, which a loaded
-- machine disturbs less than the wall clock.
function Compare.perCall(name, run)
    local n = 200000
    run(n)
    run(n)
    local best = math.huge
    for _ = 1, 7 do
        local start = Compare.threadCpu()
        run(n)
        best = math.min(best, Compare.threadCpu() - start)
    end
    print(string.format("compare: call=%s ns_per_call=%.2f", name, best * 1e9 / n))
    io.stdout:flush()
end

-- The workloads' data. A sprite texture's pixel (r, g, b in 0..1): a diagonal gradient.
function Compare.pixel(x, y, size)
    return x / (size - 1), y / (size - 1), 1 - x / (size - 1)
end

-- Where sprite i is at `frame`, in pixels from the top-left corner: spread over the screen
-- and moving right a little every frame.
function Compare.spritePosition(i, frame, width, height)
    return (i * 37 + frame * 3) % width, (i * 53) % height
end

Compare.spriteCount = 10000
Compare.callsPerFrame = 10000
Compare.fontSize = 16

-- Two texts of 2,000 characters each (25 lines of 79 characters and a line break), drawn on
-- alternate frames so that a host that keeps the layout of an unchanged text lays it out
-- every frame, as one that lays out every draw does.
local function makeText(seed)
    local letters = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789 .,;"
    local lines = {}
    for line = 1, 25 do
        local chars = {}
        for column = 1, 79 do
            local k = (line * 31 + column * 7 + seed) % #letters + 1
            chars[column] = letters:sub(k, k)
        end
        lines[line] = table.concat(chars)
    end
    return table.concat(lines, "\n") .. "\n"
end
Compare.texts = { makeText(0), makeText(5) }

return Compare
