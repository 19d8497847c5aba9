tarnhelve_benchmark(bench_ui_items SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/UiItemsBench.cpp LINK tarnhelve_interface)
