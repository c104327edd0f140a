-- Never runs: this game ships without its other start-up files, so the boot stops
-- while extracting them.
function Start()
    print("started although a start-up file is missing")
end
