# A camera's frame through the scene renderer against the same draws made directly, headless;
# engine frames of idle behaviours under the UI compositor; moved sprites with the player's shaders.
if(TARGET engine_ui AND TARGET builtin_shaders)
  shell_bench(bench_scene_frame SOURCES scene_frame.cpp DEPS engine_ui engine_assets PkgConfig::GLESV2)
  target_compile_definitions(bench_scene_frame PRIVATE SHELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_scene_frame builtin_shaders)
endif()
