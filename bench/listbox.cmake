tarnhelve_benchmark(bench_listbox SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ListBoxBench.cpp LINK tarnhelve_interface)
