tarnhelve_fuzz_target(fuzz_input_script ${CMAKE_CURRENT_SOURCE_DIR}/InputScriptFuzz.cpp LINK tarnhelve_ui)
