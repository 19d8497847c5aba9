tarnhelve_fuzz_target(fuzz_streams ${CMAKE_CURRENT_SOURCE_DIR}/StreamsFuzz.cpp LINK tarnhelve_core)
