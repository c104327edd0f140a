# Runs one test game in the player; see shell_game_test in CMakeLists.txt.
file(REMOVE_RECURSE ${SAVE} ${WORKDIR})
file(MAKE_DIRECTORY ${SAVE} ${WORKDIR})
if(SETUP)
  file(COPY ${SETUP}/ DESTINATION ${SAVE})
endif()

execute_process(
  COMMAND ${PLAYER} --data ${DATA} --platform ${PLATFORM} --persistent ${SAVE} --frames ${FRAMES}
          --manual-clock --size 640x360
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")

set(failures "")
if(NOT EXIT)
  set(EXIT 0)
endif()
if(NOT code EQUAL EXIT)
  list(APPEND failures "the player exited with ${code}, not ${EXIT}")
endif()
foreach(pattern IN LISTS EXPECT)
  if(NOT out MATCHES "${pattern}")
    list(APPEND failures "the output lacks: ${pattern}")
  endif()
endforeach()
foreach(pattern IN LISTS REJECT)
  if(out MATCHES "${pattern}")
    list(APPEND failures "the output holds: ${pattern}")
  endif()
endforeach()
foreach(path IN LISTS FILES)
  if(NOT EXISTS ${SAVE}/${path})
    list(APPEND failures "missing afterwards: ${path}")
  endif()
endforeach()
foreach(path IN LISTS GONE)
  if(EXISTS ${SAVE}/${path})
    list(APPEND failures "still there afterwards: ${path}")
  endif()
endforeach()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "test game failed:\n  ${text}")
endif()
