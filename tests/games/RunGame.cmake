# Runs one test game in the player; see shell_game_test in CMakeLists.txt.
file(REMOVE_RECURSE ${SAVE} ${WORKDIR})
file(MAKE_DIRECTORY ${SAVE} ${WORKDIR})
if(SETUP)
  file(COPY ${SETUP}/ DESTINATION ${SAVE})
endif()

# Starts `shelldev <arguments>` in the background, writing its port to `port_file`; sets
# <prefix>_pid and <prefix>_port. The server ends by itself after the test's time-out, should
# this script be killed before it could stop it.
function(start_shelldev prefix arguments port_file)
  execute_process(
    COMMAND sh -c "exec timeout 150 \"$0\" $1 --port-file \"$2\" >/dev/null 2>&1 & echo $!" ${SHELLDEV} "${arguments}" ${port_file}
    OUTPUT_VARIABLE pid OUTPUT_STRIP_TRAILING_WHITESPACE)
  foreach(i RANGE 100)
    if(EXISTS ${port_file})
      break()
    endif()
    execute_process(COMMAND sleep 0.05)
  endforeach()
  file(STRINGS ${port_file} port LIMIT_COUNT 1)
  set(${prefix}_pid ${pid} PARENT_SCOPE)
  set(${prefix}_port ${port} PARENT_SCOPE)
endfunction()

# TCP: arguments of a `shelldev tcp` started for the run; the game finds it through the
# environment variable SHELL_GAME_SERVER ("127.0.0.1:port"). SERVE: the folder a `shelldev http`
# serves (with the HTTP arguments); the game finds it through SHELL_RES_SERVER.
set(env_vars "")
if(TCP)
  start_shelldev(tcp "tcp ${TCP} --clients 1" ${WORKDIR}/tcp-port)
  list(APPEND env_vars SHELL_GAME_SERVER=127.0.0.1:${tcp_port})
endif()
if(SERVE)
  start_shelldev(http "http --root ${SERVE} ${HTTP}" ${WORKDIR}/http-port)
  list(APPEND env_vars SHELL_RES_SERVER=http://127.0.0.1:${http_port}/)
endif()
set(run_env "")
if(env_vars)
  set(run_env ${CMAKE_COMMAND} -E env ${env_vars})
endif()

# GAME_TEST: a game test script run through the player's harness, its report checked below.
set(test_args "")
if(GAME_TEST)
  set(test_args --test ${GAME_TEST} --report ${WORKDIR}/report.xml)
endif()

execute_process(
  COMMAND ${run_env} ${PLAYER} --data ${DATA} --platform ${PLATFORM} --persistent ${SAVE} --frames ${FRAMES}
          --manual-clock --size 640x360 --headless ${test_args}
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE code
  OUTPUT_VARIABLE out
  ERROR_VARIABLE out)
message("${out}")
foreach(server IN ITEMS tcp http)
  if(${server}_pid)
    execute_process(COMMAND kill ${${server}_pid} ERROR_QUIET)
  endif()
endforeach()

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
if(GAME_TEST)
  if(NOT EXISTS ${WORKDIR}/report.xml)
    list(APPEND failures "the harness wrote no report")
  else()
    file(READ ${WORKDIR}/report.xml report)
    # REPORT: what the report must hold instead (a test that must fail, say).
    if(NOT REPORT)
      set(REPORT "failures=\"0\"" "<testcase ")
    endif()
    foreach(pattern IN LISTS REPORT)
      if(NOT report MATCHES "${pattern}")
        list(APPEND failures "the harness report lacks ${pattern}:\n${report}")
      endif()
    endforeach()
  endif()
endif()
foreach(path IN LISTS FILES)
  if(NOT EXISTS ${SAVE}/${path})
    list(APPEND failures "missing afterwards: ${path}")
  endif()
endforeach()
foreach(path IN LISTS OUTPUTS)
  if(NOT EXISTS ${WORKDIR}/${path})
    list(APPEND failures "the harness did not write ${path}")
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
