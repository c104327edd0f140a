if(TARGET engine_gfx)
  shell_bench(bench_engine_gfx SOURCES gfx_bench.cpp DEPS engine_gfx test_painter)
endif()
