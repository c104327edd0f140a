-- finish ends the test at once; nothing after it runs.
Engine.Test.check("the one check", true)
Engine.Test.finish()
Engine.Test.check("after finish", false, "ran after finish")
