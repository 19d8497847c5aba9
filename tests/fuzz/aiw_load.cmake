tarnhelve_fuzz_target(fuzz_aiw_load ${CMAKE_CURRENT_SOURCE_DIR}/AiwLoadFuzz.cpp LINK tarnhelve_logic)
