tarnhelve_fuzz_target(fuzz_userinfo ${CMAKE_CURRENT_SOURCE_DIR}/UserInfoFuzz.cpp LINK tarnhelve_ui)
