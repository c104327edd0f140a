# The rich-text component's parse and mesh step against the text generator alone.
if(TARGET shell_ui)
  shell_bench(bench_rich_text SOURCES rich_text.cpp DEPS shell_ui)
endif()
