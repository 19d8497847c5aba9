tarnhelve_fuzz_target(fuzz_archive ${CMAKE_CURRENT_SOURCE_DIR}/FuzzArchive.cpp LINK tarnhelve_core)
