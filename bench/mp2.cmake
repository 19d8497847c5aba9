tarnhelve_benchmark(bench_mp2 SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/Mp2Bench.cpp LINK tarnhelve_sound tarnhelve_mpegenc)
