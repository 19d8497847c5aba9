tarnhelve_fuzz_target(fuzz_twv ${CMAKE_CURRENT_SOURCE_DIR}/TwvFuzz.cpp LINK tarnhelve_sound)
