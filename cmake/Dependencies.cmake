# Every dependency comes from a Debian package installed by scripts/setup.
find_package(PkgConfig REQUIRED)
find_package(Threads REQUIRED)
find_package(GTest REQUIRED)
find_package(benchmark REQUIRED)
find_package(pugixml REQUIRED)
find_package(nlohmann_json REQUIRED)
find_package(OpenSSL REQUIRED)
find_package(CURL REQUIRED)
# OBJ meshes, read by shellpack only.
find_package(tinyobjloader REQUIRED)

pkg_check_modules(FREETYPE REQUIRED IMPORTED_TARGET freetype2)
pkg_check_modules(LIBZIP REQUIRED IMPORTED_TARGET libzip)
pkg_check_modules(PCRE2 REQUIRED IMPORTED_TARGET libpcre2-16)
# Collisions, triggers and the character controller's sweeps.
pkg_check_modules(BULLET REQUIRED IMPORTED_TARGET bullet)
# The desktop console's input line on the terminal.
pkg_check_modules(LIBEDIT REQUIRED IMPORTED_TARGET libedit)

# OpenGL ES 3.0: EGL makes the headless context, SDL2 the window's.
pkg_check_modules(EGL REQUIRED IMPORTED_TARGET egl)
pkg_check_modules(GLESV2 REQUIRED IMPORTED_TARGET glesv2)
pkg_check_modules(SDL2 REQUIRED IMPORTED_TARGET sdl2)
# Window tests read what the X server shows in the window.
pkg_check_modules(X11 REQUIRED IMPORTED_TARGET x11)

# Images from packages and downloads are decoded by libpng and libjpeg-turbo, which are made
# for untrusted input; stb only encodes (screenshots, test fixtures).
pkg_check_modules(LIBPNG REQUIRED IMPORTED_TARGET libpng)
pkg_check_modules(LIBJPEG REQUIRED IMPORTED_TARGET libjpeg)

# stb ships its implementations compiled into libstb.
find_path(STB_INCLUDE_DIR stb_image.h PATH_SUFFIXES stb REQUIRED)
find_library(STB_LIBRARY NAMES libstb.a stb REQUIRED)
add_library(deps_stb INTERFACE)
target_include_directories(deps_stb SYSTEM INTERFACE ${STB_INCLUDE_DIR})
target_link_libraries(deps_stb INTERFACE ${STB_LIBRARY} m)

# Standalone Asio is header-only. Left to itself it picks aligned_alloc only when a standard
# header came before its own, so units that include it in different orders would build different
# inline allocators and free each other's memory the wrong way: every unit takes operator new.
find_path(ASIO_INCLUDE_DIR asio.hpp REQUIRED)
add_library(deps_asio INTERFACE)
target_include_directories(deps_asio SYSTEM INTERFACE ${ASIO_INCLUDE_DIR})
target_compile_definitions(deps_asio INTERFACE ASIO_STANDALONE ASIO_NO_DEPRECATED ASIO_DISABLE_STD_ALIGNED_ALLOC)
target_link_libraries(deps_asio INTERFACE Threads::Threads)

# cpp-httplib is a compiled library here; its pkg-config flags match how it was built.
pkg_check_modules(HTTPLIB REQUIRED IMPORTED_TARGET cpp-httplib)
add_library(deps_httplib INTERFACE)
target_link_libraries(deps_httplib INTERFACE PkgConfig::HTTPLIB Threads::Threads)

# The Lua 5.1 runtime: LuaJIT by default, PUC Lua 5.1 (plain C, longjmp) for the
# sanitizer build. Both are linked statically.
add_library(deps_lua INTERFACE)
if(SHELL_LUA STREQUAL "luajit")
  pkg_check_modules(LUAJIT REQUIRED luajit)
  find_library(LUA_STATIC NAMES libluajit-5.1.a REQUIRED)
  target_include_directories(deps_lua SYSTEM INTERFACE ${LUAJIT_INCLUDE_DIRS})
  target_compile_definitions(deps_lua INTERFACE SHELL_LUAJIT=1)
elseif(SHELL_LUA STREQUAL "puc")
  find_path(LUA51_INCLUDE_DIR lua.h PATHS /usr/include/lua5.1 NO_DEFAULT_PATH REQUIRED)
  find_library(LUA_STATIC NAMES liblua5.1.a REQUIRED)
  target_include_directories(deps_lua SYSTEM INTERFACE ${LUA51_INCLUDE_DIR})
  target_compile_definitions(deps_lua INTERFACE SHELL_LUAJIT=0)
else()
  message(FATAL_ERROR "SHELL_LUA must be luajit or puc, not ${SHELL_LUA}")
endif()
target_link_libraries(deps_lua INTERFACE ${LUA_STATIC} m ${CMAKE_DL_LIBS})

# The Debian Lua C modules, as static libraries built against the 5.1 ABI.
add_library(deps_luamodules INTERFACE)
foreach(mod cjson lpeg bitop)
  find_library(LUAMOD_${mod} NAMES liblua5.1-${mod}.a REQUIRED)
  target_link_libraries(deps_luamodules INTERFACE ${LUAMOD_${mod}})
endforeach()
target_include_directories(deps_luamodules SYSTEM INTERFACE /usr/include/lua5.1)
target_link_libraries(deps_luamodules INTERFACE deps_lua)
