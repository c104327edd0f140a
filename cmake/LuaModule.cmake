# One way to build a Lua C module of our own (luamods/<name>).
#
#   shell_lua_module(pb SOURCES pb.c ... [LOADABLE_NAME pb] [LINK static libraries without Lua])
#
# makes
#   luamod_pb            a static library linked into the client (against the build's runtime);
#   luamod_pb_luajit,    loadable modules (lua/luajit/pb.so, lua/puc/pb.so in the build folder),
#   luamod_pb_puc        built once per runtime against that runtime's headers and not linked
#                        against any Lua library, for a stock luajit or lua5.1 to require.
#                        Only in builds without sanitizers: a stock interpreter has no
#                        sanitizer runtime to load them with. The LINK libraries (built
#                        position-independent) are linked into them, so they stay self-contained.
set(SHELL_LUAJIT_INCLUDE_DIR /usr/include/luajit-2.1 CACHE PATH "LuaJIT 2.1 headers")
set(SHELL_PUC_INCLUDE_DIR /usr/include/lua5.1 CACHE PATH "PUC Lua 5.1 headers")

function(shell_lua_module name)
  cmake_parse_arguments(ARG "" "LOADABLE_NAME" "SOURCES;LINK" ${ARGN})
  if(NOT ARG_LOADABLE_NAME)
    set(ARG_LOADABLE_NAME ${name})
  endif()
  add_library(luamod_${name} STATIC ${ARG_SOURCES})
  target_include_directories(luamod_${name} PUBLIC ${CMAKE_CURRENT_SOURCE_DIR})
  target_link_libraries(luamod_${name} PUBLIC deps_lua ${ARG_LINK})

  if(NOT SHELL_SANITIZE STREQUAL "OFF" OR SHELL_FUZZ)
    return()
  endif()
  foreach(runtime luajit puc)
    if(runtime STREQUAL "luajit")
      set(_inc ${SHELL_LUAJIT_INCLUDE_DIR})
    else()
      set(_inc ${SHELL_PUC_INCLUDE_DIR})
    endif()
    set(_target luamod_${name}_${runtime})
    add_library(${_target} MODULE ${ARG_SOURCES})
    target_include_directories(${_target} PRIVATE ${_inc} ${CMAKE_CURRENT_SOURCE_DIR})
    target_compile_definitions(${_target} PRIVATE SHELL_LUAJIT=$<STREQUAL:${runtime},luajit>)
    target_link_libraries(${_target} PRIVATE ${ARG_LINK})
    set_target_properties(${_target} PROPERTIES
      PREFIX "" OUTPUT_NAME ${ARG_LOADABLE_NAME} POSITION_INDEPENDENT_CODE ON
      LIBRARY_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/lua/${runtime})
  endforeach()
endfunction()
