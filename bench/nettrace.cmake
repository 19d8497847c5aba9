tarnhelve_benchmark(bench_nettrace SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/NetTraceBench.cpp LINK tarnhelve_logic)
