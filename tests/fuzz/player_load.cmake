tarnhelve_fuzz_target(fuzz_player_load ${CMAKE_CURRENT_SOURCE_DIR}/PlayerLoadFuzz.cpp LINK tarnhelve_logic)
