# A camera's frame through the scene renderer against the same draws made directly, headless.
if(TARGET engine_gfx)
  shell_bench(bench_scene_frame SOURCES scene_frame.cpp DEPS engine_gfx PkgConfig::GLESV2)
endif()
