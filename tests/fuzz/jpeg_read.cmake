tarnhelve_fuzz_target(fuzz_jpeg_read ${CMAKE_CURRENT_SOURCE_DIR}/JpegReadFuzz.cpp LINK tarnhelve_platform)
