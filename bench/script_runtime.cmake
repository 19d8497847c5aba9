# The runtime around the script interpreter: calls between scripts and natives, and module loading.
tarnhelve_benchmark(bench_script_runtime SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/ScriptRuntimeBench.cpp
    LINK tarnhelve_script_runtime)
