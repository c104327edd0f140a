# A boot-screen frame composed on the CPU and on the GPU.
if(TARGET engine_gfx)
  shell_bench(bench_ui_frame SOURCES ui_frame.cpp DEPS engine_gfx test_painter)
endif()
