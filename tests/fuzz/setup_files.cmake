tarnhelve_fuzz_target(fuzz_setup_files ${CMAKE_CURRENT_SOURCE_DIR}/SetupFilesFuzz.cpp LINK tarnhelve_ui)
