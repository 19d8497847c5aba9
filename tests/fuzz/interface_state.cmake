tarnhelve_fuzz_target(fuzz_interface_state InterfaceStateFuzz.cpp LINK tarnhelve_ui)
# The seeds' writer (scripts/make-fuzz-seeds.sh runs it).
add_executable(interface-state-seeds InterfaceStateSeeds.cpp)
target_link_libraries(interface-state-seeds PRIVATE tarnhelve_ui tarnhelve_options)
