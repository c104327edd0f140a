# Peak memory of the example game against a bare GLES program (a window or the offscreen frame, a
# context, cleared frames): bench_peak_memory runs both as child processes.
if(TARGET engine_window AND TARGET shellplayer)
  add_executable(bare_gles bare_gles.cpp)
  target_include_directories(bare_gles PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bare_gles PRIVATE engine_window PkgConfig::SDL2 PkgConfig::GLESV2)
  add_executable(bench_peak_memory peak_memory.cpp)
  target_include_directories(bench_peak_memory PRIVATE ${PROJECT_SOURCE_DIR})
  target_link_libraries(bench_peak_memory PRIVATE engine_window)
  target_compile_definitions(bench_peak_memory PRIVATE SHELL_BINARY_DIR="${CMAKE_BINARY_DIR}")
  add_dependencies(bench_peak_memory bare_gles shellplayer example_game)
endif()
