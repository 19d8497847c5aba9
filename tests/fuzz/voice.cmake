tarnhelve_fuzz_target(fuzz_voice ${CMAKE_CURRENT_SOURCE_DIR}/VoiceFuzz.cpp LINK tarnhelve_voice)
