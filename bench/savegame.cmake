tarnhelve_benchmark(bench_savegame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SaveGameBench.cpp LINK tarnhelve_partext)
