tarnhelve_benchmark(bench_sight SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SightBench.cpp LINK tarnhelve_logic tarnhelve_partext)
