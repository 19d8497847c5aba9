tarnhelve_fuzz_target(fuzz_rpg_record ${CMAKE_CURRENT_SOURCE_DIR}/RPGRecordFuzz.cpp LINK tarnhelve_logic)
