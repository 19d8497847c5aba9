tarnhelve_benchmark(bench_statecrc SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StateCrcBench.cpp LINK tarnhelve_network tarnhelve_partext)
target_compile_definitions(bench_statecrc PRIVATE TARNHELVE_DEV_TYPES="${PROJECT_SOURCE_DIR}/tools/data/demo-par.txt")
# The benchmark makes the development data it plays on.
add_dependencies(bench_statecrc make-devdata)
