tarnhelve_fuzz_target(fuzz_talk TalkFuzz.cpp LINK tarnhelve_logic)
