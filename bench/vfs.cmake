tarnhelve_benchmark(bench_vfs SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FileSystemBench.cpp LINK tarnhelve_core)
