# The game log's file output against spdlog's file sink, both flushing every line.
if(TARGET shell_log)
  find_package(spdlog REQUIRED)
  shell_bench(bench_game_log SOURCES game_log.cpp DEPS shell_log spdlog::spdlog)
endif()
