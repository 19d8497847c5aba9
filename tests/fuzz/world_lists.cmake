tarnhelve_fuzz_target(fuzz_world_lists ${CMAKE_CURRENT_SOURCE_DIR}/WorldListsFuzz.cpp LINK tarnhelve_logic)
