-- The run's frame bound comes before the script is done.
Engine.Test.check("before the wait", true)
Engine.Test.waitUntil(function() return false end, 100000)
