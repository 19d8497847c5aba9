tarnhelve_benchmark(bench_mapobject SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MapObjectBench.cpp LINK tarnhelve_logic)
