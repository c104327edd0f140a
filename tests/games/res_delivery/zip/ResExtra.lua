-- Arrives in the zip archive and is run from the extraction folder.
ResExtra = {}

function ResExtra.greeting()
    return "hello from the zip"
end
