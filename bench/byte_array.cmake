if(TARGET shell_register)
  shell_bench(bench_byte_array SOURCES byte_array.cpp DEPS shell_register)
endif()
