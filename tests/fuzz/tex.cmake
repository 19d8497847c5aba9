tarnhelve_fuzz_target(fuzz_tex ${CMAKE_CURRENT_SOURCE_DIR}/TexFuzz.cpp LINK tarnhelve_graphics)
