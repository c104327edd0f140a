-- A test game's own verdict as checks of the harness: the game prints "test game passed"
-- once all its checks held and "check failed: ..." for each that did not. The lines
-- still reach the output, which the game's other expectations read.
local Test = Engine.Test

local passed, failures = false, {}
local print0 = print
print = function(...)
    local parts = {}
    for i = 1, select("#", ...) do parts[i] = tostring((select(i, ...))) end
    local line = table.concat(parts, "\t")
    if line == "test game passed" then
        passed = true
    elseif line:find("check failed", 1, true) then
        failures[#failures + 1] = line
    end
    return print0(...)
end

local reported = Test.waitUntil(function() return passed or #failures > 0 end, 100000)
Test.check("the game reports a verdict", reported, "no verdict before the frame bound")
Test.check("every check of the game holds", passed and #failures == 0, table.concat(failures, "; "))
