find_library(TARNHELVE_BENCH_SFFTW sfftw REQUIRED)
tarnhelve_benchmark(bench_water SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WaterBench.cpp
                    LINK tarnhelve_graphics ${TARNHELVE_BENCH_SFFTW} m)
