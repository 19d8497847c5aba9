tarnhelve_fuzz_target(fuzz_levellist ${CMAKE_CURRENT_SOURCE_DIR}/LevelListFuzz.cpp LINK tarnhelve_netgame)
