# A physics step through the engine's world against the library's own step on the same scene.
if(TARGET engine_physics)
  shell_bench(bench_physics SOURCES physics_step.cpp DEPS engine_physics PkgConfig::BULLET)
endif()
