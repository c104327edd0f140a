# pb.encode / pb.decode beside cjson.encode / cjson.decode of the same player-like table.
if(TARGET luamod_pb AND TARGET engine_script)
  find_program(PROTOC protoc REQUIRED)
  set(_pb_bench_set ${CMAKE_CURRENT_BINARY_DIR}/pb_bench.pb)
  add_custom_command(OUTPUT ${_pb_bench_set}
    COMMAND ${PROTOC} -I ${CMAKE_CURRENT_SOURCE_DIR} -o ${_pb_bench_set} pb.proto
    DEPENDS ${CMAKE_CURRENT_SOURCE_DIR}/pb.proto)
  add_custom_target(pb_bench_set DEPENDS ${_pb_bench_set})
  shell_bench(bench_pb SOURCES pb.cpp DEPS luamod_pb engine_script deps_luamodules)
  target_compile_definitions(bench_pb PRIVATE PB_BENCH_SET="${_pb_bench_set}")
  add_dependencies(bench_pb pb_bench_set)
endif()
