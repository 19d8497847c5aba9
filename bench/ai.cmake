tarnhelve_benchmark(bench_ai SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/AIBench.cpp LINK tarnhelve_logic tarnhelve_partext)
target_compile_definitions(bench_ai PRIVATE TARNHELVE_DEV_TYPES="${PROJECT_SOURCE_DIR}/tools/data/demo-par.txt")
# The computer players play the development data's aggressive computer player script: the benchmark makes the
# development data it plays with.
add_dependencies(bench_ai make-devdata)
