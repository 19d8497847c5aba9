tarnhelve_benchmark(bench_textures SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TexturesBench.cpp LINK tarnhelve_graphics)
