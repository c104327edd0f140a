# Dumps the API for one platform kind, then walks the running game's script state with
# api_walk.lua through the harness and checks the report: every check passed.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
# The example game laid out as each kind reads it: phones' streaming folder is "Raw" on iOS;
# the macOS editor runs the Lua of the versioned folder beside its data folder.
if(NOT PLATFORM STREQUAL "android")
  file(COPY ${DATA}/ DESTINATION ${WORKDIR}/game)
  set(DATA ${WORKDIR}/game)
  if(PLATFORM STREQUAL "ios")
    file(RENAME ${DATA}/StreamingAssets ${DATA}/Raw)
  elseif(PLATFORM STREQUAL "macos-editor")
    file(COPY ${DATA}/StreamingAssets/gamelua DESTINATION ${WORKDIR}/1_0_0)
  endif()
endif()
execute_process(COMMAND ${PLAYER} --platform ${PLATFORM} --dump-api ${WORKDIR}/api.json
  RESULT_VARIABLE code ERROR_VARIABLE err)
if(NOT code EQUAL 0)
  message(FATAL_ERROR "--dump-api failed (${code}): ${err}")
endif()
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env SHELL_API_DUMP=${WORKDIR}/api.json
          ${PLAYER} --data ${DATA} --platform ${PLATFORM} --persistent ${WORKDIR}/save --size 640x360
          --test ${WALK} --report ${WORKDIR}/report.xml
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ ${WORKDIR}/report.xml report)
if(NOT code EQUAL 0 OR NOT report MATCHES "failures=\"0\"" OR NOT report MATCHES "every class scripts reach")
  string(REGEX MATCHALL "Test FAILED[^\n]*" failed "${out}")
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "the API walk failed (${code}):\n${failed}\n${report}")
endif()
