# The UI text generator alone: layout and vertices of plain and rich text in both layouts.
if(TARGET engine_ui)
  shell_bench(bench_ui_text SOURCES ui_text.cpp DEPS engine_ui)
endif()
