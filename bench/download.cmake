# File downloads through FileLoaderThread beside the curl command line, on loopback from shelldev.
if(TARGET shell_res AND TARGET tools_shelldev)
  shell_bench(bench_download SOURCES download.cpp DEPS shell_res tools_shelldev)
endif()
