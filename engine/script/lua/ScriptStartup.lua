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

local waiting = {}  -- coroutine -> {time = t} or {frame = n}
local order = {}    -- started coroutines, in start order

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

local function run(co, ...)
    local ok, message = resume(co, ...)
    if not ok then
        waiting[co] = nil
        Looper.report(tostring(message), (string.gsub(traceback(co), "^\n", "")))
        return
    end
    if status(co) == "dead" then
        waiting[co] = nil
    elseif waiting[co] and not waiting[co].time and not waiting[co].frame then
        waiting[co] = {frame = Looper.frameCount + 1}  -- a plain yield waits one frame
    end
end

function coroutine.start(fn, ...)
    assert(type(fn) == "function", "coroutine.start expects a function")
    local co = create(fn)
    waiting[co] = {}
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
    waiting[co] = {time = now() + (tonumber(seconds) or 0)}
    return yield()
end

function coroutine.waitFrames(frames)
    local co = current("coroutine.waitFrames")
    if not co then return yield() end
    local _, frameCount = now()
    waiting[co] = {frame = frameCount + math.max(1, math.floor(tonumber(frames) or 1))}
    return yield()
end

function coroutine.stop(co)
    if co then
        waiting[co] = nil
        stopped[co] = true
    end
end

local function resumeDue()
    local now, frame = Looper.time, Looper.frameCount
    local snapshot = {}
    for i, co in ipairs(order) do snapshot[i] = co end
    for _, co in ipairs(snapshot) do
        local wait = waiting[co]
        if wait and status(co) == "suspended" and
            ((wait.time and now + 1e-9 >= wait.time) or (wait.frame and frame >= wait.frame)) then
            waiting[co] = {}
            run(co)
        end
    end
    local kept = {}
    for _, co in ipairs(order) do
        if waiting[co] then kept[#kept + 1] = co end
    end
    order = kept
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
