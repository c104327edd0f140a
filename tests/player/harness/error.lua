-- A script error ends the test as a failed check that carries the message.
Engine.Test.frames(2)
Engine.Test.check("before the error", true)
error("broken on purpose")
