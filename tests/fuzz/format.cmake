tarnhelve_fuzz_target(fuzz_format ${CMAKE_CURRENT_SOURCE_DIR}/FormatFuzz.cpp LINK tarnhelve_core)
