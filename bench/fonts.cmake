find_package(Freetype REQUIRED)
tarnhelve_benchmark(bench_fonts SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FontsBench.cpp
                    LINK tarnhelve_interface Freetype::Freetype)
