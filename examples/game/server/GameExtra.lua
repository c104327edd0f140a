-- Downloaded at start in a zip archive, unpacked into the extraction folder and run from there.
GameExtra = {}

function GameExtra.motto()
    return "the extra Lua came over the wire"
end
