tarnhelve_benchmark(bench_objarchive SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ObjectArchiveBench.cpp LINK tarnhelve_core)
