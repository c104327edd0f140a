# The two packages the client ships in its streaming assets: the loading view
# "ui$loadingview.u" (template LoadingGo) and its background "outpic$loadingbg.jpg.u"
# (texture loadingBg). The background is drawn by shellart at build time.
#
#   shell_boot_packages(<target> <streaming assets folder>)
function(shell_boot_packages target streaming)
  set(src ${PROJECT_SOURCE_DIR}/shell/boot/assets)
  set(stage ${CMAKE_CURRENT_BINARY_DIR}/${target}-boot-src)
  set(view "${streaming}/ui$loadingview.u")
  set(bg "${streaming}/outpic$loadingbg.jpg.u")
  add_custom_command(
    OUTPUT ${view} ${bg}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${stage}/view ${stage}/bg ${streaming}
    COMMAND ${CMAKE_COMMAND} -E copy ${src}/loadingview/LoadingGo.json ${stage}/view/LoadingGo.json
    COMMAND shellpack build ${view} ${stage}/view
    COMMAND shellart backdrop ${stage}/bg/loadingBg.png 1300x625 0F172A 334155 F43F5E
    COMMAND shellpack build ${bg} ${stage}/bg
    DEPENDS ${src}/loadingview/LoadingGo.json shellpack shellart
    COMMENT "Packing the shipped loading view and background for ${target}"
    VERBATIM)
  add_custom_target(${target} ALL DEPENDS ${view} ${bg})
endfunction()
