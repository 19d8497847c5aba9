tarnhelve_fuzz_target(fuzz_console_args ${CMAKE_CURRENT_SOURCE_DIR}/ConsoleArgsFuzz.cpp LINK tarnhelve_app)
