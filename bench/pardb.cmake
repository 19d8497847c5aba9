tarnhelve_benchmark(bench_pardb SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParDatabaseBench.cpp LINK tarnhelve_partext)
