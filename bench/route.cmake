tarnhelve_benchmark(bench_route SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/RouteBench.cpp LINK tarnhelve_logic tarnhelve_partext)
