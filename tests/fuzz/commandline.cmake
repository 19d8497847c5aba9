tarnhelve_fuzz_target(fuzz_commandline ${CMAKE_CURRENT_SOURCE_DIR}/CommandLineFuzz.cpp LINK tarnhelve_app)
