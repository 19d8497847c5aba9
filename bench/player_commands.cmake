tarnhelve_benchmark(bench_player_commands SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/PlayerCommandsBench.cpp LINK
                    tarnhelve_logic tarnhelve_partext)
