tarnhelve_benchmark(bench_soundstep SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SoundStepBench.cpp
                    LINK tarnhelve_sound tarnhelve_soundtext)
