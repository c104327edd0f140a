if(TARGET engine_script)
  shell_bench(bench_script_calls SOURCES script_calls.cpp DEPS engine_script)
endif()
