# A camera's frame through the scene renderer against the same draws made directly, headless;
# engine frames of idle behaviours under the UI compositor.
if(TARGET engine_ui)
  shell_bench(bench_scene_frame SOURCES scene_frame.cpp DEPS engine_ui PkgConfig::GLESV2)
endif()
