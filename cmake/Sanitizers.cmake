# SHELL_SANITIZE: OFF, address (ASan + UBSan, float-cast-overflow included: GCC's
# "undefined" leaves it out) or thread (TSan). ON means address.
if(SHELL_SANITIZE STREQUAL "ON" OR SHELL_SANITIZE STREQUAL "address")
  set(_san -fsanitize=address,undefined,float-cast-overflow -fno-omit-frame-pointer
           -fno-sanitize-recover=undefined,float-cast-overflow)
elseif(SHELL_SANITIZE STREQUAL "thread")
  set(_san -fsanitize=thread -fno-omit-frame-pointer)
  if(CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
    # GCC warns at every Asio handler: Asio's memory recycling uses atomic_thread_fence, which
    # TSan does not model. That is Asio's code, inlined into ours; it cannot be fixed here.
    add_compile_options(-Wno-tsan)
  endif()
endif()
if(_san)
  add_compile_options(${_san})
  add_link_options(${_san})
endif()

# SHELL_FUZZ: libFuzzer targets (clang only). Libraries are instrumented for coverage
# and ASan; the fuzz executables link libFuzzer's main.
option(SHELL_FUZZ "Build the libFuzzer targets in fuzz/ (clang)" OFF)
if(SHELL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "SHELL_FUZZ needs clang (the fuzz preset uses clang-16)")
  endif()
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()
