tarnhelve_fuzz_target(fuzz_wpk ${CMAKE_CURRENT_SOURCE_DIR}/WavePackFuzz.cpp LINK tarnhelve_sound)
