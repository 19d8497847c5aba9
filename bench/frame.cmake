tarnhelve_benchmark(bench_frame SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/FrameBench.cpp LINK tarnhelve_app tarnhelve_meshtext)
