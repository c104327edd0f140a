if(TARGET luamod_pbc AND TARGET luamod_pb)
  shell_bench(bench_pbc SOURCES pbc.cpp DEPS luamod_pbc luamod_pb deps_luamodules)
  target_compile_definitions(bench_pbc PRIVATE
    PBC_WRAPPER_DIR="${PROJECT_SOURCE_DIR}/tests/games/pbc_wrapper")
endif()
