tarnhelve_benchmark(bench_objects SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ObjectCreationBench.cpp LINK tarnhelve_partext)
