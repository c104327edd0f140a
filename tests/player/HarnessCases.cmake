# Runs one harness script in the example game and checks the exit code and the report.
file(REMOVE_RECURSE ${WORKDIR})
file(MAKE_DIRECTORY ${WORKDIR})
execute_process(
  COMMAND ${PLAYER} --data ${DATA} --persistent ${WORKDIR}/save --size 640x360 --frames ${FRAMES}
          --test ${SCRIPT} --report ${WORKDIR}/report.xml
  WORKING_DIRECTORY ${WORKDIR}
  RESULT_VARIABLE code OUTPUT_VARIABLE out ERROR_VARIABLE out)
set(failures "")
if(NOT code EQUAL EXIT)
  list(APPEND failures "exit code ${code}, not ${EXIT}")
endif()
if(NOT EXISTS ${WORKDIR}/report.xml)
  list(APPEND failures "no report")
else()
  file(READ ${WORKDIR}/report.xml report)
  foreach(pattern IN LISTS REPORT)
    if(NOT report MATCHES "${pattern}")
      list(APPEND failures "the report lacks ${pattern}")
    endif()
  endforeach()
endif()
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "harness case failed:\n  ${text}\n${report}\n${out}")
endif()
