tarnhelve_benchmark(bench_meshload SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MeshLoadBench.cpp LINK tarnhelve_meshtext)
