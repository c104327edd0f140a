# Runs annotations.lua through the harness in the example game, over the annotation files
# the build wrote, and checks its report.
file(GLOB files ${ANNOTATIONS}/*.lua)
if(NOT files)
  message(FATAL_ERROR "no annotation files in ${ANNOTATIONS}")
endif()
list(JOIN files ";" joined)
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(
  COMMAND ${CMAKE_COMMAND} -E env "SHELL_ANNOTATIONS=${joined}" SHELL_REACH=${REACH}
          ${PLAYER} --data ${DATA} --persistent ${WORKDIR}/save --size 640x360
          --test ${SCRIPT} --report ${WORKDIR}/report.xml
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
file(READ ${WORKDIR}/report.xml report)
if(NOT code EQUAL 0 OR NOT report MATCHES "failures=\"0\"" OR NOT report MATCHES "Engine.lua parses")
  string(REGEX MATCHALL "Test FAILED[^\n]*" failed "${out}")
  list(JOIN failed "\n" failed)
  message(FATAL_ERROR "the annotations check failed (${code}):\n${failed}\n${report}")
endif()
