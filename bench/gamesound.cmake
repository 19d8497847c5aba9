tarnhelve_benchmark(bench_gamesound SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/GameSoundBench.cpp
                    LINK tarnhelve_sound tarnhelve_soundtext)
