tarnhelve_benchmark(bench_cells SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CellsBench.cpp LINK tarnhelve_logic tarnhelve_partext)
