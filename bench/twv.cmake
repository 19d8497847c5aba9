tarnhelve_benchmark(bench_twv SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TwvBench.cpp LINK tarnhelve_sound tarnhelve_twvenc)
