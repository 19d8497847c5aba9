tarnhelve_benchmark(bench_startup SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/StartupBench.cpp LINK tarnhelve_app)
