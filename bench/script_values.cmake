if(TARGET engine_script_bind)
  shell_bench(bench_script_values SOURCES script_values.cpp DEPS engine_script_bind)
endif()
