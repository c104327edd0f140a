# A boot-screen frame composed on the CPU and on the GPU; engine frames of a still UI.
if(TARGET engine_ui)
  shell_bench(bench_ui_frame SOURCES ui_frame.cpp DEPS engine_ui test_painter)
endif()
