# Zip extraction: BytesUnzip beside the unzip command line on the same archives.
if(TARGET shell_res)
  shell_bench(bench_unzip SOURCES unzip.cpp DEPS shell_res PkgConfig::LIBZIP)
endif()
