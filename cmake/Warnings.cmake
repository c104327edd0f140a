add_compile_options(-Wall -Wextra)

# The CI presets (default, asan, tsan, fuzz) turn warnings into errors. Third-party headers
# come in as system includes, so that only our own code can trip this.
option(SHELL_WERROR "Treat compiler warnings as errors" OFF)
if(SHELL_WERROR)
  add_compile_options(-Werror)
endif()
