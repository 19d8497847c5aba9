tarnhelve_fuzz_target(fuzz_hud_text ${CMAKE_CURRENT_SOURCE_DIR}/HudTextFuzz.cpp LINK tarnhelve_ui tarnhelve_test_ui)
