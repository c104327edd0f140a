if(TARGET engine_gfx)
  shell_bench(bench_camera_order SOURCES camera_order.cpp DEPS engine_gfx)
endif()
