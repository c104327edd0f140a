# The two packages the client ships in its streaming assets: the loading view
# "ui$loadingview.u" (template LoadingGo) and its background "outpic$loadingbg.jpg.u"
# (texture loadingBg). The background is drawn by shellart at build time.
#
#   shell_boot_packages(<target> <streaming assets folder> [<loading view folder>])
#
# The loading view folder (shell/boot/assets/loadingview by default) holds LoadingGo.json.
function(shell_boot_packages target streaming)
  set(src ${PROJECT_SOURCE_DIR}/shell/boot/assets)
  set(view_src ${src}/loadingview)
  if(ARGC GREATER 2)
    set(view_src ${ARGV2})
  endif()
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}-boot-src)
  set(view "${streaming}/ui$loadingview.u")
  set(bg "${streaming}/outpic$loadingbg.jpg.u")
  add_custom_command(
    OUTPUT ${view} ${bg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/view ${stage}/bg ${streaming}
    COMMAND ${CMAKE_COMMAND} -E copy ${view_src}/LoadingGo.json ${stage}/view/LoadingGo.json
    COMMAND shellpack build ${view} ${stage}/view
    COMMAND shellart backdrop ${stage}/bg/loadingBg.png 1300x625 0F172A 334155 F43F5E
    COMMAND shellpack build ${bg} ${stage}/bg
    DEPENDS ${view_src}/LoadingGo.json shellpack shellart
    COMMENT "Packing the shipped loading view and background for ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${view} ${bg})
endfunction()

# A game's data folder: the shipped packages, the game's start-up Lua files and the
# binding layer's start-up script in StreamingAssets/gamelua/ (where phones extract
# them from), that script also in LuaFramework/ScriptLayer/ (where the desktop reads
# it), and optionally the same streaming assets as an application package (a zip
# whose assets/ folder they are) for the android platform kind.
#
#   shell_game_data(<target> SOURCE <folder of .lua files> DATA <data folder> [APK <file>]
#                   [STREAMING <folder name>]   StreamingAssets by default; Raw for iOS
#                   [VIEW <loading view folder>]   the shipped loading view by default
#                   [PIPELINE <folder>])   packed as the render pipeline settings, renderpipeline.u
function(shell_game_data target)
  cmake_parse_arguments(ARG "" "SOURCE;DATA;APK;STREAMING;VIEW;PIPELINE" "LUA" ${ARGN})
  if(NOT ARG_STREAMING)
    set(ARG_STREAMING StreamingAssets)
  endif()
  # The game's own Lua files, and LUA files it shares with other code (tests' helpers).
  file(GLOB lua_files CONFIGURE_DEPENDS ${ARG_SOURCE}/*.lua)
  list(APPEND lua_files ${ARG_LUA})
  set(startup ${PROJECT_SOURCE_DIR}/engine/script/lua/ScriptStartup.lua)
  set(streaming ${ARG_DATA}/${ARG_STREAMING})
  shell_boot_packages(${target}_packages ${streaming} ${ARG_VIEW})

  set(stamp ${CMAKE_CURRENT_BINARY_DIR}/${target}.lua.stamp)
  add_custom_command(
    OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${streaming}/gamelua ${ARG_DATA}/LuaFramework/ScriptLayer
    COMMAND ${CMAKE_COMMAND} -E copy ${lua_files} ${startup} ${streaming}/gamelua/
    COMMAND ${CMAKE_COMMAND} -E copy ${startup} ${ARG_DATA}/LuaFramework/ScriptLayer/
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS ${lua_files} ${startup}
    COMMENT "Copying the Lua files of ${target}"
    VERBATIM)
  set(outputs ${stamp})

  if(ARG_PIPELINE)
    file(GLOB pipeline_files CONFIGURE_DEPENDS ${ARG_PIPELINE}/*)
    set(pipeline_package ${streaming}/renderpipeline.u)
    add_custom_command(
      OUTPUT ${pipeline_package}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${streaming}
      COMMAND shellpack build ${pipeline_package} ${ARG_PIPELINE}
      DEPENDS shellpack ${pipeline_files}
      COMMENT "Packing the render pipeline settings of ${target}"
      VERBATIM)
    list(APPEND outputs ${pipeline_package})
    set(stamp ${stamp} ${pipeline_package})
  endif()

  if(ARG_APK)
    set(apk_stage ${CMAKE_CURRENT_BINARY_DIR}/${target}-apk)
    add_custom_command(
      OUTPUT ${ARG_APK}
      COMMAND ${CMAKE_COMMAND} -E rm -rf ${apk_stage}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${apk_stage}
      COMMAND ${CMAKE_COMMAND} -E copy_directory ${streaming} ${apk_stage}/assets
      COMMAND ${CMAKE_COMMAND} -E chdir ${apk_stage} ${CMAKE_COMMAND} -E tar cf ${ARG_APK} --format=zip assets
      DEPENDS ${stamp} "${streaming}/ui$loadingview.u" "${streaming}/outpic$loadingbg.jpg.u"
      COMMENT "Packing ${target} as an application package"
      VERBATIM)
    list(APPEND outputs ${ARG_APK})
  endif()
  add_custom_target(${target} ALL DEPENDS ${outputs})
  add_dependencies(${target} ${target}_packages)
endfunction()

# The folder a resource server (`shelldev http --root`) serves to a game: a zip archive of Lua
# files, an encrypted asset package, the package's images also as plain files, and other files
# as they are.
#
#   shell_resource_server(<target> ROOT <folder> NAME <decryption name>
#                         ZIP <archive file> LUA <lua files...>
#                         PACKAGE <package file> [SOURCES <files packed with the images>...]
#                         [IMAGES <name.png=shellart command:arg:arg...>...]
#                         [PLAIN <files served as they are>...])
#
# Each IMAGES item is drawn by shellart ("swatch.png=gradient:16x16:22AA44:22AA44"); the zip
# holds the Lua files below the folder "extra/". The zip command writes every entry's sizes in its
# local header, as the client's strict archive check wants (CMake's zip writer streams them).
find_program(SHELL_ZIP zip)
function(shell_resource_server target)
  if(NOT SHELL_ZIP)
    message(FATAL_ERROR "shell_resource_server needs the zip command (scripts/setup installs it)")
  endif()
  cmake_parse_arguments(ARG "" "ROOT;NAME;ZIP;PACKAGE" "LUA;SOURCES;IMAGES;PLAIN" ${ARGN})
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}-stage)
  set(zip ${ARG_ROOT}/${ARG_ZIP})
  set(package ${ARG_ROOT}/${ARG_PACKAGE})
  set(draw "")
  set(images "")
  foreach(item IN LISTS ARG_IMAGES)
    string(REPLACE "=" ";" parts "${item}")
    list(GET parts 0 image)
    list(GET parts 1 command)
    string(REPLACE ":" ";" command "${command}")
    list(POP_FRONT command verb)
    list(APPEND draw COMMAND shellart ${verb} ${stage}/package/${image} ${command}
                     COMMAND ${CMAKE_COMMAND} -E copy ${stage}/package/${image} ${ARG_ROOT}/${image})
    list(APPEND images ${ARG_ROOT}/${image})
  endforeach()
  set(plain "")
  set(copy_plain "")
  foreach(file IN LISTS ARG_PLAIN)
    get_filename_component(leaf ${file} NAME)
    list(APPEND plain ${ARG_ROOT}/${leaf})
    list(APPEND copy_plain COMMAND ${CMAKE_COMMAND} -E copy ${file} ${ARG_ROOT}/${leaf})
  endforeach()
  set(copy_sources "")
  foreach(file IN LISTS ARG_SOURCES)
    list(APPEND copy_sources COMMAND ${CMAKE_COMMAND} -E copy ${file} ${stage}/package/)
  endforeach()
  add_custom_command(
    OUTPUT ${zip} ${package} ${images} ${plain}
    COMMAND ${CMAKE_COMMAND} -E rm -rf ${stage}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/zip/extra ${stage}/package ${ARG_ROOT}
    COMMAND ${CMAKE_COMMAND} -E copy ${ARG_LUA} ${stage}/zip/extra/
    COMMAND ${CMAKE_COMMAND} -E rm -f ${zip}
    COMMAND ${CMAKE_COMMAND} -E chdir ${stage}/zip ${SHELL_ZIP} -q -r -X ${zip} extra
    ${draw}
    ${copy_sources}
    COMMAND shellpack build ${stage}/plain.u ${stage}/package
    COMMAND shellpack encrypt ${stage}/plain.u ${package} --name ${ARG_NAME}
    ${copy_plain}
    DEPENDS ${ARG_LUA} ${ARG_SOURCES} ${ARG_PLAIN} shellpack shellart
    COMMENT "Making the resource server folder of ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${zip} ${package})
endfunction()
