tarnhelve_benchmark(bench_world SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WorldTickBench.cpp LINK tarnhelve_logic tarnhelve_partext)
target_compile_definitions(bench_world PRIVATE TARNHELVE_DEV_TYPES="${PROJECT_SOURCE_DIR}/tools/data/demo-par.txt")
# The benchmark makes the development data it plays on.
add_dependencies(bench_world make-devdata)
# The end-state hashes of the smallest game, moving and idle, pinned: a change that alters them changes these values
# in the same commit and says why in the commit message.
if(TARNHELVE_TESTS)
    add_test(NAME bench_world_end_state COMMAND ${CMAKE_COMMAND} -DPROGRAM=$<TARGET_FILE:bench_world> -DARGUMENTS=500
        -DEXPECTED=ad49d989f0a79ad5,60f97787e5d0bc78 -P ${PROJECT_SOURCE_DIR}/cmake/CheckEndStateHashes.cmake)
    set_tests_properties(bench_world_end_state PROPERTIES TIMEOUT 300 LABELS bench)
endif()
