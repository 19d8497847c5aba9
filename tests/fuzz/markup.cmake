tarnhelve_fuzz_target(fuzz_markup ${CMAKE_CURRENT_SOURCE_DIR}/MarkupFuzz.cpp LINK tarnhelve_interface)
