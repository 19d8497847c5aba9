tarnhelve_benchmark(bench_world SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/WorldTickBench.cpp LINK tarnhelve_logic tarnhelve_partext)
target_compile_definitions(bench_world PRIVATE TARNHELVE_DEV_TYPES="${PROJECT_SOURCE_DIR}/tools/data/demo-par.txt")
