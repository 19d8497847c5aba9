tarnhelve_fuzz_target(fuzz_png ${CMAKE_CURRENT_SOURCE_DIR}/PngFuzz.cpp LINK tarnhelve_platform)
