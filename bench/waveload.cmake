tarnhelve_benchmark(bench_waveload SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WaveLoadBench.cpp
                    LINK tarnhelve_sound tarnhelve_soundtext vorbisfile vorbis ogg)
