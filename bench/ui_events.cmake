# Raycast and pointer-event dispatch over a canvas of 1,000 graphics.
if(TARGET engine_ui)
  shell_bench(bench_ui_events SOURCES ui_events.cpp DEPS engine_ui)
endif()
