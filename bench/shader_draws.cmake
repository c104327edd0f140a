# Drawing through shaders and materials against raw GLES making the same calls, headless.
if(TARGET engine_gfx)
  shell_bench(bench_shader_draws SOURCES shader_draws.cpp DEPS engine_gfx PkgConfig::GLESV2)
endif()
