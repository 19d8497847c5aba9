tarnhelve_benchmark(bench_interface SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/InterfaceBench.cpp
    LINK tarnhelve_ui tarnhelve_styletext)
target_compile_definitions(bench_interface PRIVATE
    TARNHELVE_GAME_STYLE="${PROJECT_SOURCE_DIR}/tools/data/interface/DemoGame.style")
