find_package(PkgConfig REQUIRED)
pkg_check_modules(BENCH_OPUS REQUIRED IMPORTED_TARGET opus)
tarnhelve_benchmark(bench_voice SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/VoiceBench.cpp
                    LINK tarnhelve_voice PkgConfig::BENCH_OPUS)
