tarnhelve_benchmark(bench_strings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StringsBench.cpp LINK tarnhelve_core)
