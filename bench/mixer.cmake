tarnhelve_benchmark(bench_mixer SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/MixerBench.cpp
                    LINK tarnhelve_platform_audio tarnhelve_soundtext)
