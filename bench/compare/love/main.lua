-- The comparison game on the other host: the workload named by COMPARE_WORKLOAD, drawn the
-- way a game for this host would draw it, timed by Compare.lua as our own game is.
local Compare = require "Compare"

local settings = Compare.settings()
local width, height = settings.width, settings.height

local function spriteImage(size)
    local data = love.image.newImageData(size, size)
    for y = 0, size - 1 do
        for x = 0, size - 1 do
            local r, g, b = Compare.pixel(x, y, size)
            data:setPixel(x, y, r, g, b, 1)
        end
    end
    return love.graphics.newImage(data)
end

local function sprites(size)
    local image = spriteImage(size)
    local xs, ys = {}, {}
    return {
        update = function(frame)
            for i = 1, Compare.spriteCount do
                xs[i], ys[i] = Compare.spritePosition(i, frame, width, height)
            end
        end,
        draw = function()
            local draw = love.graphics.draw
            for i = 1, Compare.spriteCount do draw(image, xs[i], ys[i]) end
        end,
    }
end

-- The closest native methods to ours: no one-number method of this host is plain C, so a
-- transform's point mapping (two numbers in, two out) stands for the number method, and a
-- quad's viewport (four numbers) for a value-type property read.
local transform = love.math.newTransform(3, 4)
local quad = love.graphics.newQuad(0, 0, 32, 32, 64, 64)

local workloads = {
    empty = function() return {} end,
    sprites32 = function() return sprites(32) end,
    sprites4 = function() return sprites(4) end,
    text = function()
        love.graphics.setFont(love.graphics.newFont(Compare.fontSize))
        local frameText = Compare.texts[1]
        return {
            update = function(frame) frameText = Compare.texts[frame % 2 + 1] end,
            draw = function() love.graphics.print(frameText, 8, 8) end,
        }
    end,
    calls = function()
        local sum = 0
        return {
            update = function()
                for i = 1, Compare.callsPerFrame do sum = sum + transform:transformPoint(i, 0) end
            end,
        }
    end,
}

local draws = { method = "transform:transformPoint", value = "quad:getViewport", calls = "transform:transformPoint" }
local perCall = {
    method = function(n)
        local sum = 0
        for i = 1, n do sum = sum + transform:transformPoint(i, 0) end
        return sum
    end,
    value = function(n)
        local x, y, w, h
        for _ = 1, n do x, y, w, h = quad:getViewport() end
        return x + y + w + h
    end,
}

-- A frame loop of our own: the stock one sleeps a millisecond every frame.
function love.run()
    local name = settings.workload
    local counter = Compare.frameCounter(settings, draws[name] or "love.graphics")
    if not workloads[name] and not perCall[name] then
        print("compare: unknown workload " .. name)
        return function() return 1 end
    end
    local workload = workloads[name] and workloads[name]() or {}
    return function()
        love.event.pump()
        for event in love.event.poll() do
            if event == "quit" then return 0 end
        end
        if perCall[name] then
            if counter.seen == settings.warmup then
                Compare.perCall(draws[name], perCall[name])
                return 0
            end
            counter.seen = counter.seen + 1
        elseif counter.tick() then
            return 0
        end
        if workload.update then workload.update(counter.seen) end
        love.graphics.origin()
        love.graphics.clear(0.1, 0.1, 0.2, 1)
        if workload.draw then workload.draw() end
        love.graphics.present()
    end
end
