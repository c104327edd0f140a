-- The binding layer's start-up script. It defines the Lua side of the per-frame pump
-- (ScriptLooper calls Looper.onFrame, Looper.onLateFrame and Looper.onPhysicsStep) and
-- the coroutine helpers that wait for game seconds and frames.
--
--   Looper.frame:add(fn[, owner])      fn(owner, deltaTime) every frame; without an
--   Looper.lateFrame:add(fn[, owner])  owner fn(deltaTime). remove() takes the same pair.
--   Looper.physicsStep:add(fn[, owner])
--   coroutine.start(fn, ...)   runs fn as a coroutine until its first wait; returns it
--   coroutine.wait(seconds)    inside a started coroutine: resume after that game time
--   coroutine.waitFrames(n)    resume n frames later
--   coroutine.stop(co)         never resume co again

local traceback = debug.traceback
local create, resume, yield, running, status =
    coroutine.create, coroutine.resume, coroutine.yield, coroutine.running, coroutine.status

local Event = {}
Event.__index = Event

local function newEvent(name)
    return setmetatable({name = name, listeners = {}, dirty = false}, Event)
end

local argument  -- the value being dispatched; listeners' callers read it, so no closure is made per frame

function Event:add(fn, owner)
    assert(type(fn) == "function", "Looper." .. self.name .. ":add expects a function")
    local call
    if owner ~= nil then
        call = function() return fn(owner, argument) end
    else
        call = function() return fn(argument) end
    end
    self.listeners[#self.listeners + 1] = {fn = fn, owner = owner, call = call}
end

function Event:remove(fn, owner)
    for _, l in ipairs(self.listeners) do
        if not l.removed and l.fn == fn and l.owner == owner then
            l.removed = true
            self.dirty = true
            return true
        end
    end
    return false
end

local lastTrace
local function keepTrace(message)
    lastTrace = string.gsub(traceback("", 2), "^\n", "")
    return tostring(message)
end

-- Calls every listener present when the dispatch starts. A failing listener is reported
-- (through Looper.report, which the native looper provides) and the others still run.
local function dispatch(event, value)
    local listeners = event.listeners
    argument = value
    for i = 1, #listeners do
        local l = listeners[i]
        if not l.removed then
            local ok, message = xpcall(l.call, keepTrace)
            if not ok then Looper.report(message, lastTrace) end
        end
    end
    argument = nil
    if event.dirty then
        local kept = {}
        for _, l in ipairs(listeners) do
            if not l.removed then kept[#kept + 1] = l end
        end
        event.listeners, event.dirty = kept, false
    end
end

-- ---- coroutines ----
-- A frame where nothing is due reads these tables and allocates nothing: a wait is a
-- number under the coroutine, and the start-order list is compacted in place only
-- after a coroutine has finished or been stopped.

local waiting = {}    -- coroutine -> true from its start until it finishes or is stopped
local dueTime = {}    -- coroutine -> the game time it waits for
local dueFrame = {}   -- coroutine -> the frame it waits for
local order = {}      -- started coroutines, in start order
local finished = false  -- some coroutine of `order` is no longer waiting

Looper = {
    frame = newEvent("frame"),
    lateFrame = newEvent("lateFrame"),
    physicsStep = newEvent("physicsStep"),
    time = 0,
    frameCount = 0,
    deltaTime = 0,
    -- Replaced by the native looper, which logs each failure as one line.
    report = function(message, trace) print(message) print(trace) end,
}

local stopped = setmetatable({}, {__mode = "k"})

local function forget(co)
    waiting[co], dueTime[co], dueFrame[co] = nil, nil, nil
    finished = true
end

local function run(co, ...)
    local ok, message = resume(co, ...)
    if not ok then
        forget(co)
        Looper.report(tostring(message), (string.gsub(traceback(co), "^\n", "")))
        return
    end
    if status(co) == "dead" then
        forget(co)
    elseif waiting[co] and not dueTime[co] and not dueFrame[co] then
        dueFrame[co] = Looper.frameCount + 1  -- a plain yield waits one frame
    end
end

function coroutine.start(fn, ...)
    assert(type(fn) == "function", "coroutine.start expects a function")
    local co = create(fn)
    waiting[co] = true
    order[#order + 1] = co
    run(co, ...)
    return co
end

local function current(helper)
    local co = running()
    if co and stopped[co] then return nil end
    if not co or not waiting[co] then
        error(helper .. " must be called inside a coroutine made by coroutine.start", 3)
    end
    return co
end

-- Game time and frame count now: the engine's where its classes are registered, since a
-- coroutine may start before the looper's first frame; else the looper's last.
local function now()
    local t = Engine and Engine.Time
    if t then return t.time, t.frameCount end
    return Looper.time, Looper.frameCount
end

function coroutine.wait(seconds)
    local co = current("coroutine.wait")
    if not co then return yield() end  -- stopped: never resumed
    dueTime[co], dueFrame[co] = now() + (tonumber(seconds) or 0), nil
    return yield()
end

function coroutine.waitFrames(frames)
    local co = current("coroutine.waitFrames")
    if not co then return yield() end
    local _, frameCount = now()
    dueTime[co], dueFrame[co] = nil, frameCount + math.max(1, math.floor(tonumber(frames) or 1))
    return yield()
end

function coroutine.stop(co)
    if co then
        if waiting[co] then forget(co) end
        stopped[co] = true
    end
end

-- Resumes, in start order, the coroutines due now; those started meanwhile wait for
-- the next frame.
local function resumeDue()
    local now, frame = Looper.time, Looper.frameCount
    for i = 1, #order do
        local co = order[i]
        if waiting[co] and status(co) == "suspended" then
            local time, frameDue = dueTime[co], dueFrame[co]
            if (time and now + 1e-9 >= time) or (frameDue and frame >= frameDue) then
                dueTime[co], dueFrame[co] = nil, nil
                run(co)
            end
        end
    end
    if finished then
        finished = false
        local kept = 0
        for i = 1, #order do
            local co = order[i]
            if waiting[co] then
                kept = kept + 1
                order[kept] = co
            end
        end
        for i = #order, kept + 1, -1 do order[i] = nil end
    end
end

-- ---- the pump ----

function Looper.onFrame(deltaTime, time, frameCount)
    Looper.deltaTime, Looper.time, Looper.frameCount = deltaTime, time, frameCount
    dispatch(Looper.frame, deltaTime)
    resumeDue()
end

function Looper.onLateFrame(deltaTime)
    dispatch(Looper.lateFrame, deltaTime)
end

function Looper.onPhysicsStep(step)
    dispatch(Looper.physicsStep, step)
end
