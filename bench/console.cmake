# The desktop console on a pseudo-terminal: a frame without keys, and a mirrored log message.
if(TARGET shell_log)
  shell_bench(bench_console SOURCES console.cpp DEPS shell_log)
endif()
