tarnhelve_benchmark(bench_streams SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StreamsBench.cpp LINK tarnhelve_core)
