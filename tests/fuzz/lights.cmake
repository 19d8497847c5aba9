tarnhelve_fuzz_target(fuzz_lights ${CMAKE_CURRENT_SOURCE_DIR}/LightsFuzz.cpp LINK tarnhelve_graphics)
