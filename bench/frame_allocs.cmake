# Heap allocations per frame of a running game: zero expected in steady state.
if(TARGET shell_register)
  shell_bench(bench_frame_allocs SOURCES frame_allocs.cpp DEPS shell_register)
  target_compile_definitions(bench_frame_allocs PRIVATE SHELL_SCRIPT_LAYER_DIR="${SHELL_SCRIPT_LAYER_DIR}")
endif()
