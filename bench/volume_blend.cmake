if(TARGET shell_render_pipeline)
  shell_bench(bench_volume_blend SOURCES volume_blend.cpp DEPS shell_render_pipeline)
endif()
