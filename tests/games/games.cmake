shell_game_test(start_tick TEST harness/verdict.lua EXPECT "test game passed")

shell_game_test(tick_error TEST harness/verdict.lua
  EXPECT "test game passed"
         "funcName=gameTick,message=[^\n]*tick failed on purpose.*funcName=gameTick,message=[^\n]*tick failed on purpose")

# A phone whose extracted Game.lua is damaged: the start fails, exactly the seven
# start-up files are deleted, and the second boot extracts them again and runs.
shell_game_test(restart PLATFORM ios STREAMING Raw SETUP restart_setup
  EXPECT "######Game.lua####ERROR###lua文件出错,删除解压重启#####"
         "######删除文件#####[^\n]*1_0_0/gamelua/Game.lua"
         "解包lua文件:[^\n]*gamelua/LoadingView.lua"
         "test game passed"
  FILES 1_0_0/gamelua/keep.txt 1_0_0/gamelua/Game.lua 1_0_0/gamelua/ScriptStartup.lua)

# The example game boots, builds its scene, hides the loading view and photographs itself.
add_test(NAME game.example
  COMMAND ${CMAKE_COMMAND}
    -DPLAYER=$<TARGET_FILE:shellplayer> -DDATA=${CMAKE_BINARY_DIR}/data/game -DPLATFORM=desktop -DFRAMES=45
    -DSAVE=${CMAKE_CURRENT_BINARY_DIR}/example-save -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/example-work
    "-DEXPECT=Game: Start on Driver;Game: chat coin placed at;Game: loading view hidden;Game: screenshot 640x360 taken;Game: SDK says title=Vardenholm;Game: server status Failed"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/RunGame.cmake)

# The example game's own test through the harness: a click on its stop button, a wait for the
# square to stop, a screenshot equal to the stored one. Then the same frame against a picture of
# the game running: the check fails, with its difference picture and a report naming it.
set(_example_tests ${PROJECT_SOURCE_DIR}/examples/game/tests)
add_test(NAME game.example_stop_button
  COMMAND ${CMAKE_COMMAND}
    -DPLAYER=$<TARGET_FILE:shellplayer> -DDATA=${CMAKE_BINARY_DIR}/data/game -DPLATFORM=desktop -DFRAMES=300
    -DSAVE=${CMAKE_CURRENT_BINARY_DIR}/example-stop-save -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/example-stop-work
    -DGAME_TEST=${_example_tests}/stop_button.lua "-DEXPECT=Game: stop button clicked;test stop_button: 4 checks, 0 failed"
    "-DREPORT=tests=\"4\" failures=\"0\";name=\"stopped\"" -DOUTPUTS=stopped.png
    -P ${CMAKE_CURRENT_SOURCE_DIR}/RunGame.cmake)
add_test(NAME game.example_wrong_reference
  COMMAND ${CMAKE_COMMAND}
    -DPLAYER=$<TARGET_FILE:shellplayer> -DDATA=${CMAKE_BINARY_DIR}/data/game -DPLATFORM=desktop -DFRAMES=300 -DEXIT=1
    -DSAVE=${CMAKE_CURRENT_BINARY_DIR}/example-wrong-save -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/example-wrong-work
    -DGAME_TEST=${_example_tests}/wrong_reference.lua "-DEXPECT=Test FAILED: stopped against running"
    "-DREPORT=failures=\"1\";<testcase classname=\"wrong_reference\" name=\"stopped against running\"[^>]*>[^<]*<failure message=\"[0-9]+ of 230400 pixels differ by more than 8"
    "-DOUTPUTS=stopped_against_running.png;stopped_against_running.diff.png"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/RunGame.cmake)
set_tests_properties(game.example_stop_button game.example_wrong_reference PROPERTIES TIMEOUT 120)

# The example game's effects in the real player: its global volume's profile comes from its
# pipeline package; raised from Lua, the radial blur and the camera blur each soften a screenshot
# of the world against the plain one, and both are lowered again.
add_test(NAME game.example_effects
  COMMAND ${CMAKE_COMMAND}
    -DPLAYER=$<TARGET_FILE:shellplayer> -DDATA=${CMAKE_BINARY_DIR}/data/game -DPLATFORM=desktop -DFRAMES=60
    -DSAVE=${CMAKE_CURRENT_BINARY_DIR}/example-effects-save -DWORKDIR=${CMAKE_CURRENT_BINARY_DIR}/example-effects-work
    "-DEXPECT=Game: screenshot of the world 640x360;Game: the radial blur softened the world;Game: radial blur lowered;Game: the camera blur softened the world;Game: camera blur lowered"
    "-DREJECT=left the world as sharp;no volume profile;径向模糊材质球丢失;the pipeline settings are left out"
    -P ${CMAKE_CURRENT_SOURCE_DIR}/RunGame.cmake)

# A phone whose application lacks a start-up file: one clear error line, the runtime
# never starts, the client does not loop through restarts, and the player fails.
shell_game_test(missing_file PLATFORM ios STREAMING Raw FRAMES 20 EXIT 1
  EXPECT "start-up file [^\n]*GameConfig.lua cannot be copied"
         "shellplayer: the boot stopped: start-up file [^\n]*GameConfig.lua cannot be copied[^\n]*\n$"
  REJECT "#############Enter#####Game.lua" "started although")

# Scene data may attach ActionEvetDispatcher: an "ActionEvent" message to its object
# reaches the hub's action channel in the running game.
shell_game_test(action_event VIEW action_event_view EXPECT "test game passed"
  REJECT "cannot be built" "check failed")

# The SDK side answers later, through the player, as the message callToGame.
shell_game_test(sdk_answer TEST harness/verdict.lua PLATFORM android FRAMES 100000 EXPECT "test game passed" REJECT "check failed")

# On a phone the boot spends frames extracting; waits started in "Start" still count from then.
shell_game_test(wait_after_boot TEST harness/verdict.lua PLATFORM android FRAMES 100000 EXPECT "test game passed")

# The game ships its own sproto wrapper and requires it through the player: a client and a
# server exchange packed requests and responses over the client's sproto.core.
shell_game_test(sproto_wrapper LUA ../luamods/sproto/schema.lua FRAMES 30 EXPECT "test game passed" REJECT "check failed")

# A real server: bodies built and parsed with ByteArray go out and come back, then the server
# closes; the game sees Success and Closed once each, on a desktop and on a phone.
shell_game_test(socket_echo TEST harness/verdict.lua TCP "--echo --close-after 2" FRAMES 100000
  EXPECT "test game passed" REJECT "check failed")
shell_game_test(socket_echo_android TEST harness/verdict.lua SOURCE socket_echo PLATFORM android TCP "--echo --close-after 2" FRAMES 100000
  EXPECT "test game passed" REJECT "check failed")

# The example game with a server: it logs in, shows the answer and closes.
shell_game_test(example_server SOURCE ../../examples/game/gamelua TCP "--echo" FRAMES 60
  EXPECT "Game: server status Success" "Game: server answered player1 1" "Game: server status Closed"
  REJECT "check failed")

# The game requires its own protobuf wrapper through the player and runs a record through
# protobuf.c, which the client opens in every Lua state.
shell_game_test(pbc_wrapper FRAMES 60 EXPECT "test game passed" REJECT "check failed")

# The game's scripts open pb, load a descriptor set shipped in the data folder (made by
# protoc here), encode and decode a message, and exchange one with shelldev tcp.
shell_game_test(pb_codec TEST harness/verdict.lua TCP "--echo" FRAMES 100000 EXPECT "test game passed" REJECT "check failed")
find_program(PROTOC protoc REQUIRED)
set(_pb_codec_set ${CMAKE_BINARY_DIR}/data/tests/pb_codec/StreamingAssets/pb/game.pb)
add_custom_command(OUTPUT ${_pb_codec_set}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/data/tests/pb_codec/StreamingAssets/pb
  COMMAND ${PROTOC} -I ${CMAKE_CURRENT_SOURCE_DIR}/pb_codec -o ${_pb_codec_set} --include_imports game.proto
  DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pb_codec/game.proto)
add_custom_target(game_pb_codec_set ALL DEPENDS ${_pb_codec_set})
add_dependencies(game_pb_codec game_pb_codec_set)

# Resource delivery through a real `shelldev http`: the game downloads a zip of Lua files and an
# encrypted package with the length trailer, unpacks and runs the Lua, opens the package through
# Encrypt's decrypting stream, and web-loads a text, a texture and the package's bytes.
set(_res_server ${CMAKE_BINARY_DIR}/data/tests/res_delivery-server)
shell_resource_server(game_res_delivery_server ROOT ${_res_server} NAME res-delivery-name
  ZIP extra.zip LUA ${CMAKE_CURRENT_SOURCE_DIR}/res_delivery/zip/ResExtra.lua
  PACKAGE pictures.u SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/res_delivery/server/caption.txt
  IMAGES "swatch.png=gradient:16x16:22AA44:22AA44"
  PLAIN ${CMAKE_CURRENT_SOURCE_DIR}/res_delivery/server/notes.txt)
shell_game_test(res_delivery TEST harness/verdict.lua SERVE ${_res_server} FRAMES 100000 EXPECT "test game passed" REJECT "check failed")
shell_game_test(res_delivery_android SOURCE res_delivery PLATFORM android SERVE ${_res_server} FRAMES 100000
  EXPECT "test game passed" REJECT "check failed")
add_dependencies(game_res_delivery game_res_delivery_server)
add_dependencies(game_res_delivery_android game_res_delivery_server)

# The example game with a resource server: the progress bar fills, the extra Lua runs and the
# banner of the encrypted package is shown.
shell_game_test(example_res SOURCE ../../examples/game/gamelua SERVE ${CMAKE_BINARY_DIR}/data/game-server FRAMES 90
  EXPECT "Game: fetching resources from http://127.0.0.1:[0-9]+/" "Game: downloads at 0%" "Game: downloads at 100%"
         "Game: extra Lua loaded: the extra Lua came over the wire"
         "Game: showing banner 256x256 from pictures.u: Vardenholm banner, from the encrypted package"
  REJECT "playing without it" "cannot be opened" "does not load")
add_dependencies(game_example_res example_game_server)

# Cameras and renderers built by the game draw in the player; visibility follows the view.
shell_game_test(cameras TEST harness/verdict.lua FRAMES 60 EXPECT "test game passed" REJECT "check failed" "Exception" "ERROR")

# The game's data folder ships pipeline settings; the game switches features through the
# Driver, and the frame capture of the run shows the passes that are left.
shell_game_test(pipeline PIPELINE pipeline_settings FRAMES 40 CAPTURE 35
  EXPECT "test game passed" "\"camera\": \"Eye\"" "\"pass\": \"RadiaBlurVolumePass\",[ \n]*\"event\": 600"
         "\"name\": \"径向模糊\"" "frame capture of frame 35 written"
         "\"name\": \"_BlurTex\",[ \n]*\"width\": 320,[ \n]*\"height\": 180"
  REJECT "check failed" "CameraBlurRenderPass" "ERROR")
# On phones the same settings come out of the application package.
shell_game_test(pipeline_android SOURCE pipeline PLATFORM android PIPELINE pipeline_settings FRAMES 100000
  EXPECT "test game passed" REJECT "check failed" "ERROR")

# Physics contacts reach Lua through ColliderTrigger: a character controller walks into a
# trigger and a wall, a falling rigidbody hits a crate.
shell_game_test(physics_contacts FRAMES 120 EXPECT "test game passed" "OnTriggerEnter" "OnCollisionEnter"
  REJECT "check failed" "Exception")

# The example game's player walks into the gate and out again, and Lua hears of both.
shell_game_test(example_trigger SOURCE ../../examples/game/gamelua FRAMES 90
  EXPECT "Game: Player walked into the gate \\(type 3, id 1001\\)" "Game: Player left the gate"
  REJECT "check failed" "Exception")
