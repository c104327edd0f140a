# Web requests over HTTP: 100 concurrent 1 MB requests through the engine beside 100 curl processes.
if(TARGET engine_net AND TARGET tools_shelldev)
  shell_bench(bench_http SOURCES http_requests.cpp DEPS engine_net tools_shelldev)
endif()
