tarnhelve_fuzz_target(fuzz_bmp ${CMAKE_CURRENT_SOURCE_DIR}/BmpFuzz.cpp LINK tarnhelve_logic)
