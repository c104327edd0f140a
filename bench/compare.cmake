# The frame-cost comparison against another host: its games and script live in bench/compare/.
if(TARGET shellplayer)
  add_subdirectory(compare)
endif()
