# Runs one test game in the player; see shell_game_test in CMakeLists.txt.
file(REMOVE_RECURSE ${SAVE} ${WORKDIR})
file(MAKE_DIRECTORY ${SAVE} ${WORKDIR})
if(SETUP)
  file(COPY ${SETUP}/ DESTINATION ${SAVE})
endif()

# TCP: arguments of a `shelldev tcp` started for the run; the game finds it through the
# environment variable SHELL_GAME_SERVER ("127.0.0.1:port").
set(run_env "")
if(TCP)
  set(port_file ${WORKDIR}/tcp-port)
  execute_process(
    COMMAND sh -c "\"$0\" tcp $1 --clients 1 --port-file \"$2\" >/dev/null 2>&1 & echo $!" ${SHELLDEV} "${TCP}" ${port_file}
    OUTPUT_VARIABLE server_pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(i RANGE 100)
    if(EXISTS ${port_file})
      break()
    endif()
    execute_process(COMMAND sleep 0.05)
  endforeach()
  file(STRINGS ${port_file} server_port LIMIT_COUNT 1)
  set(run_env ${CMAKE_COMMAND} -E env SHELL_GAME_SERVER=127.0.0.1:${server_port})
endif()

execute_process(
  COMMAND ${run_env} ${PLAYER} --data ${DATA} --platform ${PLATFORM} --persistent ${SAVE} --frames ${FRAMES}
          --manual-clock --size 640x360 --headless
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")
if(TCP)
  execute_process(COMMAND kill ${server_pid} ERROR_QUIET)
endif()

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
