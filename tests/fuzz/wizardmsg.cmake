tarnhelve_fuzz_target(fuzz_wizardmsg ${CMAKE_CURRENT_SOURCE_DIR}/WizardMsgFuzz.cpp LINK tarnhelve_netgame)
