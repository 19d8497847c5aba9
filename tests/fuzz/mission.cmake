tarnhelve_fuzz_target(fuzz_mission MissionFuzz.cpp LINK tarnhelve_logic tarnhelve_partext)
# The development data's types (the text make-devdata packs) and the data itself, which the seeds of its missions use.
target_include_directories(fuzz_mission PRIVATE ${PROJECT_BINARY_DIR}/tools/generated)
add_dependencies(fuzz_mission make-devdata)
