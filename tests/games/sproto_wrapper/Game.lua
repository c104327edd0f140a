-- The game's own sproto wrapper, required through the player, runs a client and a server
-- over sproto.core: typed messages, packed requests and responses, defaults, shared slots.
local function check(ok, what)
    if not ok then
        print("check failed: " .. what)
        Engine.Application.Quit(1)
        error(what)
    end
end

function Start()
    local sproto = require "sproto"
    local schema = require "schema"
    local bundle = schema.bundle {
        types = {
            { name = "package", fields = { { name = "type", tag = 0, type = "integer" },
                { name = "session", tag = 1, type = "integer" } } },
            { name = "Item", fields = { { name = "id", tag = 0, type = "integer" },
                { name = "name", tag = 1, type = "string" } } },
            { name = "login.request", fields = { { name = "user", tag = 0, type = "string" },
                { name = "version", tag = 1, type = "integer(2)" } } },
            { name = "login.response", fields = { { name = "ok", tag = 0, type = "boolean" },
                { name = "bag", tag = 1, type = "Item", array = true, key = "id" },
                { name = "gold", tag = 2, type = "double" } } },
            { name = "heartbeat.request", fields = { { name = "time", tag = 0, type = "integer" } } },
        },
        protocols = {
            { name = "login", tag = 1, request = "login.request", response = "login.response" },
            { name = "heartbeat", tag = 2, request = "heartbeat.request", confirm = true },
        },
    }
    local proto = sproto.new(bundle)
    check(proto:exist_type("Item") and not proto:exist_type("Nope"), "types are found by name")

    local client = proto:host("package")
    local server = proto:host("package")
    local send = client:attach(proto)

    -- request: the client sends, the server reads it
    local kind, name, args, respond = server:dispatch(send("login", { user = "勇者", version = 1.25 }, 7))
    check(kind == "REQUEST" and name == "login", "the server sees the login request")
    check(args.user == "勇者" and args.version == 1.25, "the request arguments arrive")

    -- response: the server answers, the client matches the session
    local reply = respond({ ok = true, bag = { [3] = { id = 3, name = "剑" } }, gold = 12.5 })
    local rkind, session, result = client:dispatch(reply)
    check(rkind == "RESPONSE" and session == 7, "the response matches its session")
    check(result.ok and result.bag[3].name == "剑" and result.gold == 12.5, "the response body arrives")

    -- a protocol with "response nil" confirms without a body
    local hkind, hname, hargs, hrespond = server:dispatch(send("heartbeat", { time = 99 }, 8))
    check(hkind == "REQUEST" and hname == "heartbeat" and hargs.time == 99, "the heartbeat arrives")
    local ckind, csession, cbody = client:dispatch(hrespond())
    check(ckind == "RESPONSE" and csession == 8 and cbody == nil, "a confirmed request has no body")

    -- packed encoding, defaults, shared slots
    local item = { id = 42, name = "盾" }
    local back = proto:pdecode("Item", proto:pencode("Item", item))
    check(back.id == 42 and back.name == "盾", "pencode and pdecode")
    local defaults = proto:default("login", "RESPONSE")
    check(defaults.ok == false and defaults.gold == 0 and defaults.bag.__array == "Item", "defaults")
    proto:share(3)
    local shared = sproto.sharenew(3)
    check(shared:decode("Item", shared:encode("Item", item)).name == "盾", "a schema shared through a slot")
    local ok, err = pcall(proto.encode, proto, "Item", { id = "x" })
    check(not ok and string.find(err, "Item.id[0] is not an integer (Is a string)", 1, true), "encode errors")
    proto:release()

    print("test game passed")
    Engine.Application.Quit(0)
end
