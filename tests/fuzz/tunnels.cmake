tarnhelve_fuzz_target(fuzz_tunnels ${CMAKE_CURRENT_SOURCE_DIR}/TunnelsFuzz.cpp LINK tarnhelve_graphics)
