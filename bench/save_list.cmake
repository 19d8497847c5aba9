tarnhelve_benchmark(bench_save_list SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SaveListBench.cpp LINK tarnhelve_ui)
