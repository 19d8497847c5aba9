tarnhelve_fuzz_target(fuzz_msh FuzzMsh.cpp LINK tarnhelve_graphics)
