# The device's share of a draw call against raw GLES making the same calls, headless on llvmpipe.
if(TARGET engine_gfx)
  shell_bench(bench_gfx_device SOURCES gfx_device.cpp DEPS engine_gfx PkgConfig::GLESV2)
endif()
