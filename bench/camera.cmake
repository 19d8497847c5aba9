tarnhelve_benchmark(bench_camera SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/CameraBench.cpp LINK tarnhelve_graphics)
