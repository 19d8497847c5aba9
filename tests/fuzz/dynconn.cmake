tarnhelve_fuzz_target(fuzz_dynconn ${CMAKE_CURRENT_SOURCE_DIR}/DynConnFuzz.cpp LINK tarnhelve_network)
