tarnhelve_fuzz_target(fuzz_savegame SaveGameFuzz.cpp LINK tarnhelve_logic)
# The development data, which the seeds of the skirmish's saves use.
add_dependencies(fuzz_savegame make-devdata)
