tarnhelve_benchmark(bench_terrain SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TerrainBench.cpp LINK tarnhelve_leveltext)
