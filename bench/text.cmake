tarnhelve_benchmark(bench_text SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/TextBench.cpp LINK tarnhelve_ui)
