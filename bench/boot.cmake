# The script host: creating a runtime manager, and the pump of script-driven components.
if(TARGET shell_register)
  shell_bench(bench_boot SOURCES boot.cpp DEPS shell_register)
endif()
