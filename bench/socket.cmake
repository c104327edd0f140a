# The socket client: throughput of a burst and the round trip, each beside a raw C++ reader.
if(TARGET shell_register AND TARGET tools_shelldev)
  shell_bench(bench_socket SOURCES socket.cpp DEPS shell_register tools_shelldev)
endif()
