tarnhelve_fuzz_target(fuzz_par ParFuzz.cpp LINK tarnhelve_logic)
