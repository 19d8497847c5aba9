tarnhelve_fuzz_target(fuzz_wave ${CMAKE_CURRENT_SOURCE_DIR}/WaveFuzz.cpp LINK tarnhelve_sound)
