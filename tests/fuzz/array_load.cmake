tarnhelve_fuzz_target(fuzz_array_load ${CMAKE_CURRENT_SOURCE_DIR}/ArrayLoadFuzz.cpp LINK tarnhelve_core)
