# A camera's frame with the render pipeline's two effects against the same blits made directly.
if(TARGET shell_render_pipeline AND TARGET builtin_shaders)
  shell_bench(bench_pipeline SOURCES pipeline.cpp DEPS shell_render_pipeline engine_gfx engine_assets PkgConfig::GLESV2
    nlohmann_json::nlohmann_json)
  target_compile_definitions(bench_pipeline PRIVATE SHELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_pipeline builtin_shaders)
endif()
