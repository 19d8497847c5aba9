tarnhelve_benchmark(bench_particles SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ParticlesBench.cpp LINK tarnhelve_meshtext)
