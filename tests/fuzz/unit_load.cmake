tarnhelve_fuzz_target(fuzz_unit_load ${CMAKE_CURRENT_SOURCE_DIR}/UnitLoadFuzz.cpp LINK tarnhelve_partext)
