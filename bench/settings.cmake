tarnhelve_benchmark(bench_settings SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/SettingsBench.cpp LINK tarnhelve_core)
