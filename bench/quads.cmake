tarnhelve_benchmark(bench_quads SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/QuadsBench.cpp LINK tarnhelve_graphics)
