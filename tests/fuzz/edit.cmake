tarnhelve_fuzz_target(fuzz_edit ${CMAKE_CURRENT_SOURCE_DIR}/EditFuzz.cpp LINK tarnhelve_interface tarnhelve_test_ui)
