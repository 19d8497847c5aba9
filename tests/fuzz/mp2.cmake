tarnhelve_fuzz_target(fuzz_mp2 ${CMAKE_CURRENT_SOURCE_DIR}/Mp2Fuzz.cpp LINK tarnhelve_sound)
