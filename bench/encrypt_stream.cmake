if(TARGET tools_shellpack)
  shell_bench(bench_encrypt_stream SOURCES encrypt_stream.cpp DEPS shell_res tools_shellpack)
endif()
