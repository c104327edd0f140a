if(TARGET shell_render_pipeline AND TARGET engine_physics)
  shell_bench(bench_volume_blend SOURCES volume_blend.cpp DEPS shell_render_pipeline engine_physics)
endif()
